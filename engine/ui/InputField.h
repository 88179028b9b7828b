// A single-line text entry control.
//
// Tapping the field focuses it (UiSystem keeps the one focused field); the platform then sends
// typed text and editing keys to it, Tab moves focus to the next field in hierarchy order.
// The caret is a byte offset into `text`, always on a character boundary. characterLimit
// counts characters (code points), never bytes, so a cut never splits a character; 0 or less
// means no limit. With password set the field shows one mask character per character.
// Control characters (new lines, tabs) are not entered.
// Draws a background (`sprite`, else a plain rectangle of `color`), the text or, when empty,
// the placeholder, and while focused a blinking caret.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/ui/UiControl.h"

namespace engine {

class InputField : public UiControl {
public:
    // The character shown for each hidden one in password fields.
    static constexpr std::string_view kMask = "\u2022";

    std::string text;
    bool password = false;  // drawn masked
    int characterLimit = 256;
    std::string placeholder;
    float fontSize = 44.0f;
    Color textColor{0.12f, 0.12f, 0.14f, 1.0f};
    Color placeholderColor{0.55f, 0.55f, 0.58f, 1.0f};
    std::string sprite;  // background picture; empty = plain rectangle of `color`
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    bool interactable = true;
    Event onValueChanged;
    Event onEndEdit;  // focus left the field (Return, Tab, a tap elsewhere)

    // Replaces the text (cut to the limit), puts the caret at its end and fires onValueChanged
    // if it changed.
    void SetText(const std::string& value);
    // Types text at the caret, as much as the limit allows. Fires onValueChanged if it changed.
    void InsertText(std::string_view utf8);
    void DeleteBackward();  // the character before the caret (Backspace)
    void DeleteForward();   // the character after the caret (Delete)
    void MoveCaret(int characters);
    void MoveCaretToStart() { caret_ = 0; }
    void MoveCaretToEnd() { caret_ = text.size(); }
    [[nodiscard]] size_t CaretPosition() const;

    // What the field shows: the text, or one mask per character for passwords.
    [[nodiscard]] std::string DisplayText() const;
    // The display text up to the caret (where the caret is drawn).
    [[nodiscard]] std::string DisplayTextBeforeCaret() const;

    [[nodiscard]] bool IsFocused() const;
    // Gives this field the keyboard (no-op when not interactable or not active).
    void Focus();

    void Reflect(Fields& f) override;

protected:
    void OnControlDisable() override;

private:
    void Changed(const std::string& before);

    size_t caret_ = 0;
};

}  // namespace engine
