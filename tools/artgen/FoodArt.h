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

// A food is drawn in two layers so the game can roll one and keep the other upright: the body
// (skin, toppings, coil, outline, stem) turns with the food; the face (gloss, eyes, mouth, the
// tier number, the top tier's crown) stays level, so a 6 never reads as a 9.
enum class FoodLayer { Whole, Body, Face };

// The letter after the tier number in sprite and template names: "", "p" or "b".
[[nodiscard]] std::string_view FamilySuffix(Family family);

// The colour that tells a tier apart within its family. tier is 1..kTierCount. Neighbours
// differ strongly in lightness, so they stay apart in grey and for red-green colour blindness.
[[nodiscard]] Rgb TierColour(Family family, int tier);

// Draws one food (or one of its layers) so that it fills the circle of `radius` around
// (cx, cy), in the context's user space. Each tier has its own markings or toppings, outline
// and face besides its colour; `number` false leaves the tier number out (pictures of a
// family). tier is 1..kTierCount; throws std::out_of_range otherwise. Leaves cr's state as it
// found it.
void DrawFood(cairo_t* cr, Family family, int tier, double cx, double cy, double radius,
              FoodLayer layer = FoodLayer::Whole, bool number = true);

}  // namespace artgen
