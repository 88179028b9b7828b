/*
 * Writes a run record as JSON text and reads it back, refusing what does not fit the format.
 * ToJson leaves the two long lists to EventsText and FrameTimesText, which pack them into compact
 * texts; Parse checks size, field names and values in turn and hands those texts to ParseEvents
 * and ParseFrameTimes. It then writes both lists again and compares, so writer and reader must
 * change together: a form that only one of them knows makes the game's own records unreadable.
 * Failures go through Fail, which words the reason, and the first one ends the parse.
 */
#include "game/replay/RunRecord.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/input/Keys.h"
#include "engine/platform/HeadlessPlatform.h"
#include "game/SceneContract.h"
#include "game/replay/DailyChallenge.h"

namespace grubtide {

namespace {

using nlohmann::json;

// Both an "f" and an empty list of frame times mean this number, so a change to it changes how
// stored records play.
constexpr double kFixedFrame = engine::HeadlessPlatform::kFrameTime;
constexpr double kMaxCoordinate = 1e6;
constexpr int kMaxFinger = 9999;
constexpr int kMaxOrdinal = 1000;
constexpr std::size_t kMaxNameBytes = 200;
constexpr int kMaxHearts = 1'000'000;

// Returns false in every case, so a check can end with `return Fail(...)`. A caller that wants no
// message passes null.
bool Fail(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
    return false;
}

// Nine significant digits are enough for a float to read back as the same float: 0.1f becomes
// "0.100000001". The comparison at the end of Parse depends on that.
std::string FloatText(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    return buffer;
}

// Splits off the next blank-separated word of a line.
std::string_view NextWord(std::string_view& rest) {
    const std::size_t start = rest.find_first_not_of(' ');
    // Only blanks were left: the empty word tells the caller that the line is used up.
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const std::size_t end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    // The blank after the word stays in `rest`. From " 2 Play Again" the word is "2" and " Play
    // Again" remains, which is how ParseEvents finds where a button's name begins.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return word;
}

// The whole text must be the number: "12a" is refused, and so is "+5", since from_chars takes no
// plus sign. A number too large for T comes back as an error. Twenty characters hold the longest
// 64-bit signed value with its minus.
template <class T>
bool ParseInteger(std::string_view text, T* out) {
    if (text.empty() || text.size() > 20) {
        return false;
    }
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && p == text.data() + text.size();
}

// A finite float written the way FloatText writes one (no hex forms, no inf or nan).
bool ParseFloat(std::string_view text, float* out) {
    // The character test also keeps out leading white space, which strtof would skip.
    if (text.empty() || text.size() > 24 ||
        text.find_first_not_of("0123456789+-.eE") != std::string_view::npos) {
        return false;
    }
    // strtof reads up to a null character, and a view into the middle of the events text does not
    // end in one.
    const std::string copy(text);
    char* end = nullptr;
    const float v = std::strtof(copy.c_str(), &end);
    // The end test refuses leftovers, as in "1.5-2", and the finite test catches "1e99", which
    // overflows a float.
    if (end != copy.c_str() + copy.size() || !std::isfinite(v) || std::fabs(v) > kMaxCoordinate) {
        return false;
    }
    *out = v;
    return true;
}

bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) {
        return false;
    }
    // A newline in a name would split its event into two lines. The cast matters where char is
    // signed: bytes of 0x80 and above, as in UTF-8 text, would be negative and count as control
    // characters.
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

// Leading zeros are kept, so 10 becomes "000000000000000a". The fixed width lets ToJson join words
// without a separator and Parse cut them apart again.
std::string Hex64(std::uint64_t v) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
    return buffer;
}

// Upper-case digits are accepted here; Parse refuses them afterwards, by a test of its own for
// "random" and by writing the frame times again.
bool ParseHex64(std::string_view text, std::uint64_t* out) {
    if (text.size() != 16) {
        return false;
    }
    const auto [p, ec] = std::from_chars(text.data(), text.data() + 16, *out, 16);
    return ec == std::errc() && p == text.data() + 16;
}

// Field readers over a parsed object: each names the field in its error.
struct Reader {
    // Held by reference, so the parsed JSON must outlive its reader.
    const json& object;
    std::string* error;

    // Null means the field is absent, and an error is set just when it was required. The pointer
    // leads into the parsed object and lasts as long as that does.
    const json* Find(const char* key, bool required) const {
        const auto it = object.find(key);
        if (it == object.end()) {
            if (required) {
                Fail(error, std::string("\"") + key + "\" is missing");
            }
            return nullptr;
        }
        return &*it;
    }
    bool Text(const char* key, std::string* out, std::size_t maxBytes, bool required = true) const {
        const json* v = Find(key, required);
        if (v == nullptr) {
            // An absent optional field is a success and leaves *out as it was, here the record's
            // empty text.
            return !required;
        }
        if (!v->is_string() || v->get_ref<const std::string&>().size() > maxBytes) {
            return Fail(error, std::string("\"") + key + "\" must be a text of at most " +
                                   std::to_string(maxBytes) + " bytes");
        }
        *out = v->get<std::string>();
        return true;
    }
    // `lo` and `hi` must lie within T, because the cast at the end checks nothing, and `hi` must
    // not be negative, because it is compared as unsigned.
    template <class T>
    bool Integer(const json& v, const char* key, T* out, std::int64_t lo, std::int64_t hi) const {
        // A number written with a fraction, such as 5.0, is no integer to the JSON library and is
        // refused.
        if (!v.is_number_integer()) {
            return Fail(error, std::string("\"") + key + "\" must be a whole number");
        }
        std::int64_t n = 0;
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            // Compared before the conversion to signed: 18446744073709551615 would otherwise turn
            // into -1 and be reported as too low, or pass where -1 is allowed.
            if (u > static_cast<std::uint64_t>(hi)) {
                return Fail(error, std::string("\"") + key + "\" is out of range");
            }
            n = static_cast<std::int64_t>(u);
        } else {
            n = v.get<std::int64_t>();
        }
        if (n < lo || n > hi) {
            return Fail(error, std::string("\"") + key + "\" must be from " + std::to_string(lo) +
                                   " to " + std::to_string(hi));
        }
        *out = static_cast<T>(n);
        return true;
    }
    template <class T>
    bool Integer(const char* key, T* out, std::int64_t lo, std::int64_t hi) const {
        const json* v = Find(key, true);
        return v != nullptr && Integer(*v, key, out, lo, hi);
    }
    bool Number(const char* key, double* out, double lo, double hi) const {
        const json* v = Find(key, true);
        if (v == nullptr) {
            return false;
        }
        // Whole numbers pass as well, so both 1 and 1.0 are good for a time scale.
        if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < lo ||
            v->get<double>() > hi) {
            return Fail(error, std::string("\"") + key + "\" must be a number from " +
                                   std::to_string(lo) + " to " + std::to_string(hi));
        }
        *out = v->get<double>();
        return true;
    }
    bool Bool(const char* key, bool* out) const {
        const json* v = Find(key, true);
        if (v == nullptr) {
            return false;
        }
        if (!v->is_boolean()) {
            return Fail(error, std::string("\"") + key + "\" must be true or false");
        }
        *out = v->get<bool>();
        return true;
    }
};

}  // namespace

// An empty result means that the scene has no board, which RunBook and Parse both take as "not a
// play scene". A daily date with another scene than the endless one gives an empty result too; it
// does not fall back to that scene's own board.
std::string BoardOf(std::string_view scene, std::string_view daily) {
    if (!daily.empty()) {
        return scene == Scenes::kEndless && IsDate(daily) ? "daily-" + std::string(daily) : "";
    }
    if (scene == Scenes::kEndless) {
        return "endless";
    }
    if (scene == Scenes::kPizza) {
        return "pizza";
    }
    if (scene == Scenes::kBraai) {
        return "braai";
    }
    return {};
}

// Frames count from 1, so frame 1 reads entry 0. A frame outside the list gets the fixed time,
// which is what makes an empty list a complete record.
double RunRecord::FrameTime(std::int64_t frame) const {
    if (frameTimes.empty() || frame < 1 || frame > static_cast<std::int64_t>(frameTimes.size())) {
        return kFixedFrame;
    }
    return frameTimes[static_cast<std::size_t>(frame - 1)];
}

bool RunRecord::AnyHeld() const {
    for (const RunEvent& e : events) {
        if (e.op == RunEvent::Op::Held) {
            return true;
        }
    }
    return false;
}

// Writes one line per event: the step from the event before, a letter for the op, then its values.
// Events at frames 3, 3 and 10 begin with 3, 0 and 7. The list must be in frame order, since a
// step back would be written as a negative number, which ParseEvents refuses.
std::string EventsText(const std::vector<RunEvent>& events) {
    std::string out;
    std::int64_t last = 0;
    for (const RunEvent& e : events) {
        out += std::to_string(e.frame - last);
        last = e.frame;
        std::string finger;
        // Finger 0 is left out and read back as the default, so a press by it is "3 d 0.5 0.25"
        // and one by finger 2 is "3 d 0.5 0.25 2".
        if (e.finger != 0) {
            finger = ' ';
            finger += std::to_string(e.finger);
        }
        switch (e.op) {
            case RunEvent::Op::Down:
                out += " d " + FloatText(e.position.x) + " " + FloatText(e.position.y) + finger;
                break;
            case RunEvent::Op::Move:
                out += " m " + FloatText(e.position.x) + " " + FloatText(e.position.y) + finger;
                break;
            case RunEvent::Op::Up:
                out += " u" + finger;
                break;
            case RunEvent::Op::Cancel:
                out += " x" + finger;
                break;
            case RunEvent::Op::Back:
                out += " b";
                break;
            case RunEvent::Op::KeyDown:
                out += " k " + std::to_string(e.code);
                break;
            case RunEvent::Op::KeyRepeat:
                out += " r " + std::to_string(e.code);
                break;
            case RunEvent::Op::KeyUp:
                out += " K " + std::to_string(e.code);
                break;
            case RunEvent::Op::PadDown:
                out += " g " + std::to_string(e.code);
                break;
            case RunEvent::Op::PadUp:
                out += " G " + std::to_string(e.code);
                break;
            case RunEvent::Op::PadAxis:
                out += " a " + std::to_string(e.code) + " " + FloatText(e.value);
                break;
            case RunEvent::Op::ReleaseKeys:
                out += " R";
                break;
            case RunEvent::Op::Away:
                out += e.value != 0.0f ? " w 1" : " w 0";
                break;
            case RunEvent::Op::Click:
                // The name comes last because it may contain blanks; the reader takes the rest of
                // the line for it.
                out += " c " + std::to_string(e.ordinal) + " " + e.name;
                break;
            case RunEvent::Op::ClickBefore:
                out += " C " + std::to_string(e.ordinal) + " " + e.name;
                break;
            case RunEvent::Op::Hearts:
                out += " h " + std::to_string(e.hearts);
                break;
            case RunEvent::Op::Held:
                out += " p";
                break;
        }
        out += '\n';
    }
    return out;
}

// Reads what EventsText writes, with `frames` as the last frame an event may have. On failure
// `out` keeps the events read up to the bad line, so use it only when this returns true.
bool ParseEvents(std::string_view text, std::int64_t frames, std::vector<RunEvent>* out,
                 std::string* error) {
    out->clear();
    std::int64_t frame = 0;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without a newline is read here too; the comparison in Parse is what refuses
        // it.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++lineNo;
        const auto bad = [&](const std::string& what) {
            return Fail(error, "\"events\" line " + std::to_string(lineNo) + ": " + what);
        };
        // Tested before the line is read, so the list stops at kMaxEvents.
        if (out->size() >= RunRecord::kMaxEvents) {
            return bad("more than " + std::to_string(RunRecord::kMaxEvents) + " events");
        }
        std::int64_t delta = 0;
        // Limiting the step as well as the sum keeps the addition from overflowing: `frame` is at
        // most `frames` before it, so the sum is at most twice that.
        if (!ParseInteger(NextWord(line), &delta) || delta < 0 || delta > frames) {
            return bad("a frame step from 0 to the record's frames is needed");
        }
        frame += delta;
        // The first event needs a step of at least 1, because frame 0 is the load. Later steps may
        // be 0, for several events in one frame.
        if (frame < 1 || frame > frames) {
            return bad("frame " + std::to_string(frame) + " is outside 1.." +
                       std::to_string(frames));
        }
        RunEvent e;
        e.frame = frame;
        const std::string_view op = NextWord(line);
        // The finger is optional: an empty word leaves `e.finger` at its default.
        const auto finger = [&](std::string_view word) {
            if (word.empty()) {
                return true;
            }
            return ParseInteger(word, &e.finger) && e.finger >= 0 && e.finger <= kMaxFinger;
        };
        if (op == "d" || op == "m") {
            e.op = op == "d" ? RunEvent::Op::Down : RunEvent::Op::Move;
            if (!ParseFloat(NextWord(line), &e.position.x) ||
                !ParseFloat(NextWord(line), &e.position.y)) {
                return bad("a position \"X Y\" is needed");
            }
            if (!finger(NextWord(line))) {
                return bad("a finger from 0 to " + std::to_string(kMaxFinger) + " is needed");
            }
        } else if (op == "u" || op == "x") {
            e.op = op == "u" ? RunEvent::Op::Up : RunEvent::Op::Cancel;
            if (!finger(NextWord(line))) {
                return bad("a finger from 0 to " + std::to_string(kMaxFinger) + " is needed");
            }
        } else if (op == "b") {
            e.op = RunEvent::Op::Back;
        } else if (op == "R") {
            e.op = RunEvent::Op::ReleaseKeys;
        } else if (op == "k" || op == "r" || op == "K" || op == "g" || op == "G" || op == "a") {
            const bool key = op == "k" || op == "r" || op == "K";
            e.op = op == "k"   ? RunEvent::Op::KeyDown
                   : op == "r" ? RunEvent::Op::KeyRepeat
                   : op == "K" ? RunEvent::Op::KeyUp
                   : op == "g" ? RunEvent::Op::PadDown
                   : op == "G" ? RunEvent::Op::PadUp
                               : RunEvent::Op::PadAxis;
            // Keys, pad axes and pad buttons are numbered separately, each from 0 to its own count
            // less one.
            const std::size_t count = key                             ? engine::kKeyCount
                                      : e.op == RunEvent::Op::PadAxis ? engine::kPadAxisCount
                                                                      : engine::kPadButtonCount;
            if (!ParseInteger(NextWord(line), &e.code) || e.code < 0 ||
                static_cast<std::size_t>(e.code) >= count) {
                return bad("a control number from 0 to " + std::to_string(count - 1) +
                           " is needed");
            }
            // Only an axis has a second value; for the other ops the word is not read here, and
            // the test at the end of the line refuses it.
            if (e.op == RunEvent::Op::PadAxis &&
                (!ParseFloat(NextWord(line), &e.value) || e.value < -1.0f || e.value > 1.0f)) {
                return bad("an axis value from -1 to 1 is needed");
            }
        } else if (op == "w") {
            e.op = RunEvent::Op::Away;
            const std::string_view flag = NextWord(line);
            if (flag != "0" && flag != "1") {
                return bad("\"w\" takes 1 (left) or 0 (came back)");
            }
            e.value = flag == "1" ? 1.0f : 0.0f;
        } else if (op == "p") {
            e.op = RunEvent::Op::Held;
        } else if (op == "h") {
            e.op = RunEvent::Op::Hearts;
            if (!ParseInteger(NextWord(line), &e.hearts) || e.hearts < 0 || e.hearts > kMaxHearts) {
                return bad("hearts from 0 to " + std::to_string(kMaxHearts) + " are needed");
            }
        } else if (op == "c" || op == "C") {
            e.op = op == "c" ? RunEvent::Op::Click : RunEvent::Op::ClickBefore;
            if (!ParseInteger(NextWord(line), &e.ordinal) || e.ordinal < 0 ||
                e.ordinal > kMaxOrdinal) {
                return bad("a button number from 0 to " + std::to_string(kMaxOrdinal) +
                           " is needed");
            }
            // The name is the rest of the line after one space.
            if (line.empty() || line.front() != ' ' || !ValidName(line.substr(1))) {
                return bad("a button name of 1 to " + std::to_string(kMaxNameBytes) +
                           " bytes without control characters is needed");
            }
            // Just one blank is dropped, so a name may itself begin with one. The line is then
            // emptied, or the end test below would take the name for unexpected text.
            e.name = std::string(line.substr(1));
            line = {};
        } else {
            return bad("unknown event \"" + std::string(op.substr(0, 16)) + "\"");
        }
        if (!NextWord(line).empty()) {
            return bad("unexpected text at the end");
        }
        out->push_back(std::move(e));
    }
    return true;
}

// Writes each time in the first of three forms that gives back the same double: "f" for the fixed
// time, whole microseconds, or "x" and the 64 bits in hex. Neighbours that are equal share one
// entry with a count.
std::string FrameTimesText(const std::vector<double>& frameTimes) {
    const auto entry = [](double t) {
        if (t == kFixedFrame) {
            return std::string("f");
        }
        const double us = std::round(t * 1e6);
        // The division is the one ParseFrameTimes does, so digits are written only if they read
        // back exactly. 0.02 becomes 20000; 1.0/144 rounds to 6944, which gives 0.006944 and not
        // the same number, so its bits are written.
        if (us >= 0.0 && us <= 1e6 && us / 1e6 == t) {
            return std::to_string(static_cast<std::int64_t>(us));
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &t, sizeof bits);
        std::string text(1, 'x');
        text += Hex64(bits);
        return text;
    };
    bool allFixed = true;
    for (const double t : frameTimes) {
        allFixed = allFixed && t == kFixedFrame;
    }
    // An empty list gives empty text as well, so a list full of fixed times and no list at all are
    // written alike.
    if (allFixed) {
        return {};
    }
    std::string out;
    std::size_t i = 0;
    while (i < frameTimes.size()) {
        std::size_t j = i + 1;
        // The run is taken as long as it goes: three fixed times and then a different one of 0.02
        // s give "3*f 20000".
        while (j < frameTimes.size() && frameTimes[j] == frameTimes[i]) {
            ++j;
        }
        if (!out.empty()) {
            out += ' ';
        }
        if (j - i > 1) {
            out += std::to_string(j - i) + "*";
        }
        out += entry(frameTimes[i]);
        i = j;
    }
    return out;
}

// Reads what FrameTimesText writes. The result is either empty, meaning the fixed time throughout,
// or has exactly `frames` entries; on failure `out` may be partly filled.
bool ParseFrameTimes(std::string_view text, std::int64_t frames, std::vector<double>* out,
                     std::string* error) {
    out->clear();
    if (text.empty()) {
        return true;
    }
    const auto bad = [&](const std::string& what) {
        return Fail(error, "\"frameTimes\": " + what);
    };
    while (true) {
        std::string_view word = NextWord(text);
        if (word.empty()) {
            break;
        }
        std::int64_t count = 1;
        if (const std::size_t star = word.find('*'); star != std::string_view::npos) {
            // The count is limited before it is added to the size below, so that sum cannot
            // overflow.
            if (!ParseInteger(word.substr(0, star), &count) || count < 1 || count > frames) {
                return bad("a repeat count from 1 to the record's frames is needed");
            }
            word.remove_prefix(star + 1);
        }
        double t = 0.0;
        if (word == "f") {
            t = kFixedFrame;
        } else if (word.starts_with('x')) {
            std::uint64_t bits = 0;
            if (!ParseHex64(word.substr(1), &bits)) {
                return bad("\"x\" takes 16 hex digits");
            }
            std::memcpy(&t, &bits, sizeof t);
        } else {
            std::int64_t us = 0;
            if (!ParseInteger(word, &us)) {
                return bad("\"" + std::string(word.substr(0, 24)) + "\" is no frame time");
            }
            t = static_cast<double>(us) / 1e6;
        }
        // Bits given in hex can spell a negative number, an infinity or a NaN, so the range is
        // tested after all three forms have been read.
        if (!std::isfinite(t) || t < 0.0 || t > engine::Time::kMaxFrameTime) {
            return bad("a frame time from 0 to " + std::to_string(engine::Time::kMaxFrameTime) +
                       " s is needed");
        }
        // Tested before the insert, so a short text cannot make the list grow past the record.
        // With 100 frames and 60 times read, "50*f" would make 110 and is refused.
        if (static_cast<std::int64_t>(out->size()) + count > frames) {
            return bad("more frame times than frames");
        }
        out->insert(out->end(), static_cast<std::size_t>(count), t);
    }
    if (static_cast<std::int64_t>(out->size()) != frames) {
        return bad(std::to_string(out->size()) + " frame times for " + std::to_string(frames) +
                   " frames");
    }
    return true;
}

std::string RunRecord::ToJson() const {
    json clockJson = json::object();
    clockJson["frame"] = clock.frameCount;
    clockJson["scaled"] = clock.scaledTime;
    clockJson["real"] = clock.realTime;
    clockJson["delta"] = clock.deltaTime;
    clockJson["unscaledDelta"] = clock.unscaledDeltaTime;
    clockJson["timeScale"] = clock.timeScale;
    clockJson["accumulator"] = clock.accumulator;
    std::string randomHex;
    // The words follow one another in order, 16 digits each, and Parse cuts them at the same
    // places.
    for (const std::uint64_t word : random) {
        randomHex += Hex64(word);
    }
    // The ordered kind keeps the fields in the order they are set here. The clock is a plain json
    // object, whose keys come out sorted by name.
    nlohmann::ordered_json j;
    j["format"] = kFormat;
    j["version"] = version;
    j["scene"] = scene;
    // Left out when empty, like the ticket below; Parse reads both as optional.
    if (!daily.empty()) {
        j["daily"] = daily;
    }
    j["clock"] = clockJson;
    j["random"] = randomHex;
    j["heartsMode"] = heartsMode;
    j["hearts"] = hearts;
    j["pointer"] = {pointer.x, pointer.y};
    j["frames"] = frames;
    j["score"] = score;
    j["continues"] = continues;
    j["abilities"] = abilities;
    j["events"] = EventsText(events);
    j["frameTimes"] = FrameTimesText(frameTimes);
    if (!ticket.empty()) {
        j["ticket"] = ticket;
    }
    return j.dump();
}

std::optional<RunRecord> RunRecord::Parse(std::string_view text, std::string* error) {
    // The size is tested before the JSON parser does any work on the text.
    if (text.size() > kMaxBytes) {
        Fail(error, "the record is larger than " + std::to_string(kMaxBytes) + " bytes");
        return std::nullopt;
    }
    // With exceptions switched off by the last argument, broken JSON comes back as a discarded
    // value, which the next test catches.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Fail(error, "the record is not a JSON object");
        return std::nullopt;
    }
    // A field added to ToJson must be added here too, or Parse refuses the records this build
    // writes.
    static constexpr const char* kKnown[] = {
        "format",  "version", "scene", "daily",     "clock",     "random", "heartsMode", "hearts",
        "pointer", "frames",  "score", "continues", "abilities", "events", "frameTimes", "ticket"};
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (const char* k : kKnown) {
            known = known || key == k;
        }
        if (!known) {
            Fail(error, "unknown field \"" + key.substr(0, 40) + "\"");
            return std::nullopt;
        }
    }
    const Reader r{j, error};
    RunRecord out;
    int format = 0;
    if (!r.Integer("format", &format, 0, 1000)) {
        return std::nullopt;
    }
    // The format is settled before the other values are read, so a record of another format is
    // told so and not blamed for one of its fields.
    if (format != kFormat) {
        Fail(error, "record format " + std::to_string(format) + " is not known (this build reads " +
                        std::to_string(kFormat) + ")");
        return std::nullopt;
    }
    if (!r.Text("version", &out.version, 200) || !r.Text("scene", &out.scene, 200) ||
        !r.Text("daily", &out.daily, 10, false) || !r.Text("ticket", &out.ticket, 128, false)) {
        return std::nullopt;
    }
    if (BoardOf(out.scene, out.daily).empty()) {
        Fail(error, out.daily.empty()
                        ? "\"scene\" is no play scene"
                        : "\"daily\" must be a date YYYY-MM-DD of a \"TestScene\" run");
        return std::nullopt;
    }
    const json* clockJson = r.Find("clock", true);
    if (clockJson == nullptr) {
        return std::nullopt;
    }
    // Seven entries, together with the seven required names read below, leave no room for an
    // unknown field in the clock.
    if (!clockJson->is_object() || clockJson->size() != 7) {
        Fail(error, "\"clock\" must be an object of its seven fields");
        return std::nullopt;
    }
    const Reader c{*clockJson, error};
    constexpr double kMaxSeconds = 1e12;
    if (!c.Integer("frame", &out.clock.frameCount, 0, std::int64_t{1} << 53) ||
        !c.Number("scaled", &out.clock.scaledTime, 0.0, kMaxSeconds) ||
        !c.Number("real", &out.clock.realTime, 0.0, kMaxSeconds) ||
        !c.Number("delta", &out.clock.deltaTime, 0.0, kMaxSeconds) ||
        !c.Number("unscaledDelta", &out.clock.unscaledDeltaTime, 0.0, kMaxSeconds) ||
        !c.Number("timeScale", &out.clock.timeScale, 0.0, 100.0) ||
        !c.Number("accumulator", &out.clock.accumulator, -1.0, 1.0)) {
        return std::nullopt;
    }
    std::string randomHex;
    if (!r.Text("random", &randomHex, 64)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < out.random.size(); ++i) {
        // The length is tested ahead of the cut, since substr throws when it starts past the end.
        // Text() has only ruled out more than 64 bytes. Word 2, for example, is digits 32 to 47.
        if (randomHex.size() != 64 ||
            !ParseHex64(std::string_view(randomHex).substr(i * 16, 16), &out.random[i])) {
            Fail(error, "\"random\" must be 64 hex digits");
            return std::nullopt;
        }
    }
    // ParseHex64 reads both cases, so the same state could otherwise be written in several ways.
    if (randomHex.find_first_of("ABCDEF") != std::string::npos) {
        Fail(error, "\"random\" must be written in lower case, as the game writes it");
        return std::nullopt;
    }
    if ((out.random[0] | out.random[1] | out.random[2] | out.random[3]) == 0) {
        Fail(error, "\"random\" cannot be all zeros");
        return std::nullopt;
    }
    // `frames` has to be read before the events and frame times, which are checked against it
    // further down.
    if (!r.Bool("heartsMode", &out.heartsMode) ||
        !r.Integer("hearts", &out.hearts, 0, kMaxHearts) ||
        !r.Integer("frames", &out.frames, 1, kMaxFrames) ||
        !r.Integer("score", &out.score, 0, kMaxScore) ||
        !r.Integer("continues", &out.continues, 0, 1'000'000) ||
        !r.Integer("abilities", &out.abilities, 0, 1'000'000)) {
        return std::nullopt;
    }
    const json* pointer = r.Find("pointer", true);
    if (pointer == nullptr) {
        return std::nullopt;
    }
    if (!pointer->is_array() || pointer->size() != 2 || !(*pointer)[0].is_number() ||
        !(*pointer)[1].is_number() || !std::isfinite((*pointer)[0].get<double>()) ||
        !std::isfinite((*pointer)[1].get<double>()) ||
        std::fabs((*pointer)[0].get<double>()) > kMaxCoordinate ||
        std::fabs((*pointer)[1].get<double>()) > kMaxCoordinate) {
        Fail(error, "\"pointer\" must be [x, y]");
        return std::nullopt;
    }
    out.pointer = {(*pointer)[0].get<float>(), (*pointer)[1].get<float>()};
    // Widening the float back shows whether anything was lost. 0.5 passes; 0.1 does not, since its
    // nearest float widens to about 0.100000001.
    if (static_cast<double>(out.pointer.x) != (*pointer)[0].get<double>() ||
        static_cast<double>(out.pointer.y) != (*pointer)[1].get<double>()) {
        Fail(error, "\"pointer\" must hold the game's own numbers, not nearby ones");
        return std::nullopt;
    }
    std::string events;
    std::string frameTimes;
    // The order of these calls matters: both texts are fetched first, and the parsers run only if
    // that worked.
    if (!r.Text("events", &events, kMaxBytes) || !r.Text("frameTimes", &frameTimes, kMaxBytes) ||
        !ParseEvents(events, out.frames, &out.events, error) ||
        !ParseFrameTimes(frameTimes, out.frames, &out.frameTimes, error)) {
        return std::nullopt;
    }
    // Another writing of the same events or frame times would be the same game under another
    // text: the game writes each one way.
    if (EventsText(out.events) != events) {
        Fail(error, "\"events\" must be written as the game writes them");
        return std::nullopt;
    }
    // "20000 20000" must be "2*20000", and a list of nothing but fixed times must be the empty
    // text, not "2*f".
    if (FrameTimesText(out.frameTimes) != frameTimes) {
        Fail(error, "\"frameTimes\" must be written as the game writes them");
        return std::nullopt;
    }
    return out;
}

}  // namespace grubtide
