/*
 * Edits a text field's UTF-8 string around a byte caret. Each edit starts from CaretPosition,
 * changes text, stores the new caret and ends in Changed, which fires onValueChanged only if the
 * text differs. Focus is not stored here but asked of, and set through, UiSystem.
 */
#include "engine/ui/InputField.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Utf8.h"

namespace engine {

namespace {

// Drops control characters; keeps everything from U+0020 up (and all multi-byte characters).
std::string Printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20u && u != 0x7Fu) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

// The caret must be up to date before this call, since handlers may read or edit the field.
void InputField::Changed(const std::string& before) {
    if (text != before) {
        onValueChanged.Invoke();
    }
}

void InputField::SetText(const std::string& value) {
    const std::string before = text;
    std::string_view next = value;
    if (characterLimit > 0) {
        next = utf8::Truncate(next, static_cast<size_t>(characterLimit));
    }
    text = std::string(next);
    caret_ = text.size();
    Changed(before);
}

// text is public and can be replaced without moving caret_, so the stored offset is clamped and
// then floored to a character boundary. With caret_ at 5 and text now ab, the result is 2.
size_t InputField::CaretPosition() const {
    return utf8::Floor(text, caret_ > text.size() ? text.size() : caret_);
}

void InputField::InsertText(std::string_view utf8In) {
    const std::string before = text;
    // Filtering comes before the limit, so dropped characters use up no room.
    std::string add = Printable(utf8In);
    if (characterLimit > 0) {
        const size_t have = utf8::Length(text);
        const size_t limit = static_cast<size_t>(characterLimit);
        // With a limit of 10 and 8 characters present, 2 more fit. The comparison keeps the
        // unsigned subtraction from wrapping when text already exceeds the limit.
        const size_t room = have >= limit ? 0 : limit - have;
        add = std::string(utf8::Truncate(add, room));
    }
    const size_t at = CaretPosition();
    text.insert(at, add);
    caret_ = at + add.size();
    Changed(before);
}

void InputField::DeleteBackward() {
    const size_t at = CaretPosition();
    if (at == 0) {
        return;
    }
    const std::string before = text;
    const size_t from = utf8::Prev(text, at);
    text.erase(from, at - from);
    caret_ = from;
    Changed(before);
}

void InputField::DeleteForward() {
    const size_t at = CaretPosition();
    if (at >= text.size()) {
        return;
    }
    const std::string before = text;
    text.erase(at, utf8::Next(text, at) - at);
    caret_ = at;
    Changed(before);
}

// Counts characters, not bytes; negative values move towards the start.
void InputField::MoveCaret(int characters) {
    size_t at = CaretPosition();
    for (; characters > 0; --characters) {
        at = utf8::Next(text, at);
    }
    for (; characters < 0; ++characters) {
        at = utf8::Prev(text, at);
    }
    caret_ = at;
}

std::string InputField::DisplayText() const {
    if (!password) {
        return text;
    }
    std::string out;
    // Counts characters, so a multi-byte one still shows a single mask.
    const size_t n = utf8::Length(text);
    out.reserve(n * kMask.size());
    for (size_t i = 0; i < n; ++i) {
        out += kMask;
    }
    return out;
}

std::string InputField::DisplayTextBeforeCaret() const {
    const std::string_view head = std::string_view(text).substr(0, CaretPosition());
    if (!password) {
        return std::string(head);
    }
    std::string out;
    const size_t n = utf8::Length(head);
    for (size_t i = 0; i < n; ++i) {
        out += kMask;
    }
    return out;
}

bool InputField::IsFocused() const {
    return GetEngine().GetUi().Focused() == this;
}

void InputField::Focus() {
    GetEngine().GetUi().SetFocus(this);
}

// Gives up focus so that typed text no longer goes to a disabled field.
void InputField::OnControlDisable() {
    if (IsFocused()) {
        GetEngine().GetUi().SetFocus(nullptr);
    }
}

void InputField::Reflect(Fields& f) {
    UiControl::Reflect(f);
    f.Field("text", text);
    f.Field("password", password);
    f.Field("characterLimit", characterLimit);
    f.Field("placeholder", placeholder);
    f.Field("fontSize", fontSize);
    f.Field("textColor", textColor);
    f.Field("placeholderColor", placeholderColor);
    f.Field("sprite", sprite);
    f.Field("color", color);
    f.Field("interactable", interactable);
    f.Field("onValueChanged", onValueChanged);
    f.Field("onEndEdit", onEndEdit);
    f.Method("Focus", [this] { Focus(); });
}

}  // namespace engine
