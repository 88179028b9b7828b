// The keys and gamepad controls the engine knows by name: the platform layer maps its own key
// codes onto these, scripts name them, and the game maps them onto its actions.
//
// Names are lower case: keys "left", "right", "up", "down", "a", "d", "w", "s", "space",
// "enter", "tab", "shift", "escape", "p", "1", "2", "3"; gamepad buttons "a", "b", "x", "y",
// "lb", "rb", "start", "back", "up", "down", "left", "right" (the d-pad); gamepad axes "leftx"
// and "lefty" (the left stick, -1 left or up .. 1 right or down).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace engine {

enum class Key {
    Left,
    Right,
    Up,
    Down,
    A,
    D,
    W,
    S,
    Space,
    Enter,
    Tab,
    Shift,
    Escape,
    P,
    Num1,
    Num2,
    Num3,
};
inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Num3) + 1;

enum class PadButton {
    A,
    B,
    X,
    Y,
    LeftShoulder,
    RightShoulder,
    Start,
    Back,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
};
inline constexpr std::size_t kPadButtonCount = static_cast<std::size_t>(PadButton::DpadRight) + 1;

enum class PadAxis { LeftX, LeftY };
inline constexpr std::size_t kPadAxisCount = static_cast<std::size_t>(PadAxis::LeftY) + 1;

// Name <-> control; nullopt for a name the engine does not know.
[[nodiscard]] std::optional<Key> KeyFromName(std::string_view name);
[[nodiscard]] std::string_view KeyName(Key key);
[[nodiscard]] std::optional<PadButton> PadButtonFromName(std::string_view name);
[[nodiscard]] std::string_view PadButtonName(PadButton button);
[[nodiscard]] std::optional<PadAxis> PadAxisFromName(std::string_view name);
[[nodiscard]] std::string_view PadAxisName(PadAxis axis);

}  // namespace engine
