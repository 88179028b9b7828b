/*
 * Builds the dump text in two layers: the fixed top-level fields and the object list are assembled
 * by hand to control their order and line layout, while the merged component state goes through
 * the recursive JSON writer. Both layers use the same number and string formatters, so a value
 * looks the same wherever it appears. The text is complete in memory before the output file is
 * opened. Reading the engine changes nothing that the dump itself prints in its hand-written part,
 * but components are called to contribute their state after the object list is done.
 */
#include "engine/runner/StateDump.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "base/Hex.h"
#include "base/Utf8.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {

// Callers put the comma or opening bracket first, so the line break follows it and no line ends in
// spaces.
void Indent(std::string& out, int level) {
    out.push_back('\n');
    out.append(static_cast<size_t>(level) * 2, ' ');
}

}  // namespace

std::string FormatDecimal(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.3f", value);
    std::string text;
    // snprintf returns the length without the terminating null, so a result of 64 or more means
    // the text was cut off.
    if (n > 0 && static_cast<size_t>(n) < sizeof buf) {
        text.assign(buf, static_cast<size_t>(n));
    } else {
        // Beyond 60 digits: print through a buffer of the needed size.
        text.resize(static_cast<size_t>(std::snprintf(nullptr, 0, "%.3f", value)) + 1);
        (void)std::snprintf(text.data(), text.size(), "%.3f", value);
        // The extra byte only gave snprintf room for its terminating null, which must not stay in
        // the string.
        text.pop_back();
    }
    // The check is on the printed text because small negatives round to it too: -0.0004 prints as
    // "-0.000" and becomes "0.000".
    return text == "-0.000" ? "0.000" : text;
}

std::string QuoteJson(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t len = base::Utf8SequenceLength(text, i);
        // Length 0 marks a byte that starts no valid sequence. Skipping just that byte lets
        // decoding pick up again at the next one, so two bad bytes in a row can give two
        // replacement characters.
        if (len == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        // Valid multi-byte characters are copied as raw UTF-8, not escaped.
        if (len > 1) {
            out.append(text.substr(i, len));
            i += len;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    base::AppendHexByte(out, c);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
        ++i;
    }
    out.push_back('"');
    return out;
}

// indentLevel is the level of the line the value starts on: children go one level deeper and the
// closing bracket returns to it. The first line is not indented here, since the caller has already
// written what precedes the value.
void AppendJson(std::string& out, const nlohmann::json& value, int indentLevel) {
    using T = nlohmann::json::value_t;
    switch (value.type()) {
        case T::null:
        // Discarded and binary values have no JSON form, so they share null and the output stays
        // parseable.
        case T::discarded:
        case T::binary:
            out += "null";
            return;
        case T::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case T::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            return;
        // Kept apart from the signed case so that values above the int64 maximum do not turn
        // negative.
        case T::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            return;
        // The stored type decides the format, not the value: a float 2.0 prints as 2.000, an
        // integer 2 as 2.
        case T::number_float:
            out += FormatDecimal(value.get<double>());
            return;
        case T::string:
            out += QuoteJson(value.get_ref<const std::string&>());
            return;
        case T::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out.push_back('[');
            bool first = true;
            for (const auto& item : value) {
                out += first ? "" : ",";
                first = false;
                Indent(out, indentLevel + 1);
                AppendJson(out, item, indentLevel + 1);
            }
            Indent(out, indentLevel);
            out.push_back(']');
            return;
        }
        case T::object: {
            if (value.empty()) {
                out += "{}";
                return;
            }
            out.push_back('{');
            bool first = true;
            for (const auto& [key, item] : value.items()) {  // sorted: nlohmann keeps a std::map
                out += first ? "" : ",";
                first = false;
                Indent(out, indentLevel + 1);
                out += QuoteJson(key);
                out += ": ";
                AppendJson(out, item, indentLevel + 1);
            }
            Indent(out, indentLevel);
            out.push_back('}');
            return;
        }
    }
}

std::string StateDumpText(const Engine& engine) {
    std::string out = "{\n";
    out += "  \"frame\": " + std::to_string(engine.GetTime().FrameCount()) + ",\n";
    out += "  \"scene\": " + QuoteJson(engine.ActiveScene().name) + ",\n";
    out += "  \"timeScale\": " + FormatDecimal(engine.GetTime().TimeScale()) + ",\n";

    nlohmann::json state = nlohmann::json::object();
    const auto& objects = engine.Objects();  // kept in id order by the engine
    if (objects.empty()) {
        out += "  \"objects\": [],\n";
    } else {
        // Written by hand because AppendJson would sort the keys and spread each object over
        // several lines.
        out += "  \"objects\": [";
        bool first = true;
        for (const auto& o : objects) {
            const Transform& t = o->GetTransform();
            const Vec3 p = t.Position();
            out += first ? "\n    " : ",\n    ";
            first = false;
            out += "{\"id\": " + std::to_string(o->Id());
            out += ", \"name\": " + QuoteJson(o->name);
            out += ", \"tag\": " + QuoteJson(o->tag);
            out += ", \"layer\": " + std::to_string(o->Layer());
            out += std::string(", \"active\": ") + (o->ActiveSelf() ? "true" : "false");
            out += ", \"x\": " + FormatDecimal(p.x);
            out += ", \"y\": " + FormatDecimal(p.y);
            out += ", \"scale\": " + FormatDecimal(t.LossyScale().x);
            out += "}";
        }
        out += "\n  ],\n";
    }
    // All components write into the same JSON object, which is how their keys merge. Removed
    // components still in the list are skipped so they leave no trace in the dump.
    for (const auto& o : objects) {
        for (const auto& c : o->Components()) {
            if (!c->IsRemoved()) {
                c->WriteState(state);
            }
        }
    }
    if (!state.is_object()) {
        state = nlohmann::json::object();  // a component replaced it wholesale: keep the shape
    }
    out += "  \"state\": ";
    // Level 1 matches the two-space indent of the "state" line: its keys get four spaces and its
    // closing brace two.
    AppendJson(out, state, 1);
    out += "\n}\n";
    return out;
}

bool WriteStateDump(const Engine& engine, const std::string& path, std::string* error) {
    const std::string text = StateDumpText(engine);
    // Binary mode keeps each newline a single byte on every platform; trunc replaces an earlier
    // dump.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing before the check below flushes the buffer, so an error that shows up only then,
        // such as a full disk, also makes the stream test false. A failed open skips this block
        // and reaches the same check.
        file.close();
    }
    if (!file) {
        if (error != nullptr) {
            *error = "cannot write the dump file \"" + path + "\"";
        }
        return false;
    }
    return true;
}

}  // namespace engine
