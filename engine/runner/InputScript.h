// Scripted input for headless runs: one event per line, applied before the frame it names.
//
//   <frame> down <x> <y>                 the first finger goes down at (x, y)
//   <frame> move <x> <y>                 the first finger moves to (x, y)
//   <frame> up                           the first finger lifts
//   <frame> click <object name>          a tap on that UI button (the name is the rest of the line)
//   <frame> text <object name> = <text>  sets that input field's text (one space after '=' is
//                                        dropped; the text runs to the end of the line)
//   <frame> key <name> down|up           a key goes down or up (names in engine/input/Keys.h)
//   <frame> pad <button> down|up         a gamepad button goes down or up
//   <frame> pad <axis> <value>           a gamepad stick axis moves to value (-1..1)
//   <frame> focus lost|gained            the player leaves the app (focus lost, minimised) or
//                                        comes back
//
// Frames count from 1: an event of frame n is applied just before the engine runs its n-th frame
// (Time::FrameCount() is n during that frame). Lines may come in any order; events are applied in
// frame order and, within a frame, in file order. Coordinates are screen coordinates of the
// logical play field, 0..1080 by 0..1920 with the origin at the top left (what Input takes).
// '#' starts a comment on a line of its own or after a down, move, up, key, pad or focus line;
// names and texts run to the end of the line, so they may contain '#'. Blank lines are fine.
// Tabs count as spaces; a trailing carriage return is ignored.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Keys.h"

namespace engine {

enum class ScriptAction { Down, Move, Up, Click, Text, Key, PadButton, PadAxis, Focus };

struct ScriptEvent {
    int frame = 1;
    ScriptAction action = ScriptAction::Up;
    Vec2 position;                       // Down and Move
    std::string name;                    // Click and Text: the object's name
    std::string text;                    // Text
    Key key = Key::Space;                // Key
    PadButton padButton = PadButton::A;  // PadButton
    PadAxis padAxis = PadAxis::LeftX;    // PadAxis
    float value = 0.0f;                  // PadAxis
    bool down = false;                   // Key and PadButton: down (else up)
    bool focused = false;                // Focus: gained (else lost)
    int line = 0;                        // where it came from, for messages
    bool operator==(const ScriptEvent&) const = default;
};

class InputScript {
public:
    static constexpr int kMaxFrame = 1'000'000'000;

    // Parses script text. On the first bad line returns nullopt and sets *error to
    // "line N: <what is wrong>".
    [[nodiscard]] static std::optional<InputScript> Parse(std::string_view text,
                                                          std::string* error);
    // Reads and parses a file; errors read "<path>: line N: ..." or "<path>: cannot read ...".
    [[nodiscard]] static std::optional<InputScript> Load(const std::string& path,
                                                         std::string* error);

    // Every event, in the order they are applied.
    [[nodiscard]] const std::vector<ScriptEvent>& Events() const { return events_; }
    // The events of one frame, in file order. Valid until the script changes.
    [[nodiscard]] std::span<const ScriptEvent> EventsAt(int frame) const;
    // Frame of the last event, 0 for an empty script.
    [[nodiscard]] int LastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

private:
    std::vector<ScriptEvent> events_;
};

}  // namespace engine
