/*
 * Copies one component entry's JSON into the component's fields, driven by the component's own
 * Field calls. Each overload asks Take for its JSON value: a missing key leaves the field as it
 * was, plain values and template links are written at once, and object, component and event
 * references are queued as PendingRef for a later pass. The visit carries on after a problem, but
 * the shared error text keeps the first. CheckUnknownFields compares the entry's keys with the
 * names Take gathered, so it must run after the visit.
 */
#include "engine/content/ContentFields.h"

#include <algorithm>

#include "engine/content/Content.h"

namespace engine::content {

std::string JoinNames(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) {
        s += (s.empty() ? "" : ", ") + n;
    }
    return s;
}

// With duplicate method names the first callable one wins, while the name list keeps growing after
// a match.
void MethodFinder::Method(std::string_view name, std::function<void()> call) {
    if (listNames_) {
        names.emplace_back(name);
    }
    if (name == wanted_ && !found) {
        found = std::move(call);
    }
}

// A call index is appended after the element index: call 2 of a plain event field gives "name[2]",
// and element 0 inside outer "a[1]" gives "a[1][0]".
std::string PendingRef::Label() const {
    std::string text = index == kNone || outer.empty() ? std::string(name) : outer;
    for (const size_t i : {index, call}) {
        if (i != kNone) {
            text.append("[").append(std::to_string(i)).append("]");
        }
    }
    return text;
}

std::string PendingRef::Where() const {
    return place.Text() + "field " + Quoted(Label()) + ": ";
}

std::string FieldReader::Slot::Label() const {
    if (index == kNoIndex) {
        return std::string(name);
    }
    return (outer.empty() ? std::string(name) : outer) + "[" + std::to_string(index) + "]";
}

// While a list element is being visited, the first request gets that element instead of a key of
// the entry, because the element's visit calls Field again with the list's name. The taken flag
// makes each cursor serve one request.
FieldReader::Slot FieldReader::Take(std::string_view name) {
    if (!cursors_.empty() && !cursors_.back().taken) {
        cursors_.back().taken = true;
        return cursors_.back().slot;
    }
    // Recorded before the lookup, so a field that the content leaves unset still counts as known
    // in CheckUnknownFields.
    declared_.push_back(name);
    if (name == kTypeKey || name == kEnabledKey) {
        return {};  // reserved for the entry itself
    }
    auto it = entry_.find(name);
    return it == entry_.end() ? Slot{} : Slot{&*it, name, kNoIndex, {}};
}

// The error is tested here too, so that no label text is built for a problem that would be
// dropped.
void FieldReader::Fail(const Slot& slot, const std::string& problem) {
    if (error_.empty()) {
        Fail(slot.Label(), problem);
    }
}

void FieldReader::Fail(const std::string& label, const std::string& problem) {
    if (error_.empty()) {
        error_ = place_.Text() + (label.empty() ? "" : "field " + Quoted(label) + ": ") + problem;
    }
}

// The reader returns an empty string on success. On failure it has not touched the field, which
// therefore keeps its earlier value.
template <class F>
void FieldReader::Plain(std::string_view name, F&& read) {
    const Slot s = Take(name);
    if (s.value != nullptr) {
        if (std::string problem = read(*s.value); !problem.empty()) {
            Fail(s, problem);
        }
    }
}

void FieldReader::Field(std::string_view name, int& v) {
    Plain(name, [&](const Json& j) { return ReadInt(j, v); });
}
void FieldReader::Field(std::string_view name, float& v) {
    Plain(name, [&](const Json& j) { return ReadFloat(j, v); });
}
void FieldReader::Field(std::string_view name, bool& v) {
    Plain(name, [&](const Json& j) { return ReadBool(j, v); });
}
void FieldReader::Field(std::string_view name, std::string& v) {
    Plain(name, [&](const Json& j) { return ReadString(j, v); });
}
void FieldReader::Field(std::string_view name, Vec2& v) {
    Plain(name, [&](const Json& j) { return ReadVec2(j, v); });
}
void FieldReader::Field(std::string_view name, Vec3& v) {
    Plain(name, [&](const Json& j) { return ReadVec3(j, v); });
}
void FieldReader::Field(std::string_view name, Color& v) {
    Plain(name, [&](const Json& j) { return ReadColor(j, v); });
}

// Null succeeds with an empty target, which callers take as "clear the reference". An empty string
// is reported as malformed, so it can't be mistaken for null. The target is a view into the
// entry's JSON, not a copy.
bool FieldReader::ReadTarget(std::string_view name, PendingRef& p) {
    const Slot s = Take(name);
    if (s.value == nullptr) {
        return false;
    }
    const bool named = s.value->is_string() && !s.value->get_ref<const std::string&>().empty();
    if (!s.value->is_null() && !named) {
        Fail(s, "expected an object name or null, got " + Show(*s.value));
        return false;
    }
    p.place = place_;
    p.name = s.name;
    p.outer = s.outer;
    p.index = s.index;
    p.target = named ? std::string_view(s.value->get_ref<const std::string&>()) : "";
    return true;
}

// The queue keeps the address of v, so the component and any list holding v must stay in place
// until the reference is resolved. Null needs no lookup and clears the reference immediately.
void FieldReader::Field(std::string_view name, Ref<GameObject>& v) {
    PendingRef p;
    if (!ReadTarget(name, p)) {
        return;
    }
    if (p.target.empty()) {
        v.Reset();
        return;
    }
    p.kind = PendingRef::Kind::Object;
    p.object = &v;
    pending_.push_back(std::move(p));
}

void FieldReader::Field(std::string_view name, ComponentRefSlot slot) {
    PendingRef p;
    if (!ReadTarget(name, p)) {
        return;
    }
    if (p.target.empty()) {
        slot.bind(slot.ref, nullptr);
        return;
    }
    p.kind = PendingRef::Kind::Component;
    p.slot = slot;
    pending_.push_back(std::move(p));
}

// Resolved on the spot, since a template is found in the Content and not among the objects being
// built. Its name must already be known there when this runs.
void FieldReader::Field(std::string_view name, TemplateRef& v) {
    const Slot s = Take(name);
    if (s.value == nullptr) {
        return;
    }
    if (s.value->is_null()) {
        v = {};
        return;
    }
    std::string_view templateName;
    if (s.value->is_string()) {
        templateName = s.value->get_ref<const std::string&>();
    } else if (s.value->is_object() && s.value->size() == 1 && s.value->contains("template") &&
               (*s.value)["template"].is_string()) {
        templateName = (*s.value)["template"].get_ref<const std::string&>();
    } else {
        Fail(s, "expected a template name, {\"template\": name} or null, got " + Show(*s.value));
        return;
    }
    const Template* t = content_.FindTemplate(templateName);
    if (t == nullptr) {
        Fail(s, "unknown template " + Quoted(templateName));
        return;
    }
    v = TemplateRef{t};
}

void FieldReader::Field(std::string_view name, ListSlot slot) {
    const Slot s = Take(name);
    if (s.value == nullptr) {
        return;
    }
    if (!s.value->is_array()) {
        Fail(s, "expected a list, got " + Show(*s.value));
        return;
    }
    const size_t n = s.value->size();
    // Sized once, before any element is visited: reference elements queue their own addresses, and
    // growing the list afterwards could move them.
    slot.resize(slot.vec, n);
    // A list inside a list spells its outer label out now (rare); a plain list needs no text.
    const std::string outer = s.index == kNoIndex ? std::string() : s.Label();
    // For "drops": [5, 7] the list gets two elements; visiting element 1 asks for "drops" again
    // and Take hands over the 7, labelled "drops[1]". A nested list pushes its own cursors on top
    // and pops them before the outer loop goes on. Since s is a copy, growth of the cursor stack
    // can't invalidate it.
    for (size_t i = 0; i < n; ++i) {
        cursors_.push_back({Slot{&(*s.value)[i], s.name, i, outer}, false});
        slot.visit(slot.vec, i, *this, name);
        cursors_.pop_back();
    }
}

// Queues one reference per call, in file order; an empty list queues nothing. Unlike the reference
// fields, null is refused here.
void FieldReader::Field(std::string_view name, Event& v) {
    const Slot s = Take(name);
    if (s.value == nullptr) {
        return;
    }
    if (!s.value->is_array()) {
        Fail(s, "expected a list of calls [{\"object\", \"component\", \"method\"}], got " +
                    Show(*s.value));
        return;
    }
    for (size_t i = 0; i < s.value->size(); ++i) {
        const Json& call = (*s.value)[i];
        PendingRef p;
        p.kind = PendingRef::Kind::Call;
        p.place = place_;
        p.name = s.name;
        p.outer = s.outer;
        p.index = s.index;
        p.call = i;
        const auto label = [&p] { return p.Label(); };  // for the messages alone
        if (!call.is_object()) {
            Fail(label(), "expected {\"object\", \"component\", \"method\"}, got " + Show(call));
            return;
        }
        // Checked before the missing keys, so a misspelt "metod" is named itself instead of being
        // reported as a missing "method".
        if (std::string key = UnknownKey(call, {"object", "component", "method"}); !key.empty()) {
            Fail(label(), "unknown key " + Quoted(key) +
                              " (a call has \"object\", \"component\" and \"method\")");
            return;
        }
        std::string_view parts[3];
        const char* keys[3] = {"object", "component", "method"};
        for (int k = 0; k < 3; ++k) {
            auto it = call.find(keys[k]);
            if (it == call.end()) {
                Fail(label(), std::string("missing ") + Quoted(keys[k]));
                return;
            }
            if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
                Fail(label(), Quoted(keys[k]) + " must be a non-empty string, got " + Show(*it));
                return;
            }
            parts[k] = it->get_ref<const std::string&>();
        }
        p.target = parts[0];
        p.event = &v;
        p.callComponent = parts[1];
        p.callMethod = parts[2];
        pending_.push_back(std::move(p));
    }
}

void FieldReader::CheckUnknownFields() {
    for (const auto& [key, value] : entry_.items()) {
        if (key == kTypeKey || key == kEnabledKey ||
            std::find(declared_.begin(), declared_.end(), key) != declared_.end()) {
            continue;
        }
        // A component may declare the same name more than once, so repeats are removed before the
        // names are listed.
        std::vector<std::string> fields;
        for (const auto& d : declared_) {
            if (std::find(fields.begin(), fields.end(), d) == fields.end()) {
                fields.emplace_back(d);
            }
        }
        Fail("", "unknown field " + Quoted(key) +
                     (fields.empty() ? " (it has no fields)"
                                     : " (its fields: " + JoinNames(fields) + ")"));
        return;
    }
}

}  // namespace engine::content
