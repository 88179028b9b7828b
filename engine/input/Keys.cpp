/*
 * Translates between control values and their names using one table per kind of control, in which
 * a name's index is its enum value. Looking up a name scans the table and looking up a value
 * indexes it, so both directions agree as long as the tables keep the enums' order.
 */
#include "engine/input/Keys.h"

#include <array>

namespace engine {

namespace {

// Same order as Key: "left" at 0 is Key::Left and "3" at 16 is Key::Num3. A list that is too short
// still compiles and leaves empty names at its end.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "left",  "right", "up",    "down",   "a", "d", "w", "s", "space",
    "enter", "tab",   "shift", "escape", "p", "1", "2", "3",
};
constexpr std::array<std::string_view, kPadButtonCount> kPadButtonNames = {
    "a", "b", "x", "y", "lb", "rb", "start", "back", "up", "down", "left", "right",
};
constexpr std::array<std::string_view, kPadAxisCount> kPadAxisNames = {"leftx", "lefty"};

template <class E, std::size_t N>
std::optional<E> FromName(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        // The match is exact, so "Left" finds nothing.
        if (names[i] == name) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Key> KeyFromName(std::string_view name) {
    return FromName<Key>(kKeyNames, name);
}

std::string_view KeyName(Key key) {
    // There is no range check: key must be one of the enumerators.
    return kKeyNames[static_cast<std::size_t>(key)];
}

std::optional<PadButton> PadButtonFromName(std::string_view name) {
    return FromName<PadButton>(kPadButtonNames, name);
}

std::string_view PadButtonName(PadButton button) {
    return kPadButtonNames[static_cast<std::size_t>(button)];
}

std::optional<PadAxis> PadAxisFromName(std::string_view name) {
    return FromName<PadAxis>(kPadAxisNames, name);
}

std::string_view PadAxisName(PadAxis axis) {
    return kPadAxisNames[static_cast<std::size_t>(axis)];
}

}  // namespace engine
