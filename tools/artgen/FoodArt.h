#pragma once

#include <cairo.h>

#include <string_view>

#include "Colour.h"

namespace artgen {

// The three food families, one per playable mode.
enum class Family {
    Endless,  // round fruits
    Pizza,    // little pizzas with toppings
    Braai,    // grilled coiled sausages
};

inline constexpr int kTierCount = 11;
// Tiers 1 to this one can be queued for dropping; the tier strip shows them.
inline constexpr int kDroppableTierCount = 5;
inline constexpr Family kFamilies[] = {Family::Endless, Family::Pizza, Family::Braai};

// The letter after the tier number in sprite and template names: "", "p" or "b".
[[nodiscard]] std::string_view FamilySuffix(Family family);

// The colour that tells a tier apart within its family. tier is 1..kTierCount.
[[nodiscard]] Rgb TierColour(Family family, int tier);

// Draws one food so that it fills the circle of `radius` around (cx, cy), in the context's
// user space: a body in the tier's colour, a face, and the tier number. tier is 1..kTierCount;
// throws std::out_of_range otherwise. Leaves cr's state as it found it.
void DrawFood(cairo_t* cr, Family family, int tier, double cx, double cy, double radius);

}  // namespace artgen
