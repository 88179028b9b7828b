#include "ArtGenerator.h"

#include <functional>
#include <string>

#include "AppIconArt.h"
#include "FieldArt.h"
#include "FoodArt.h"
#include "IconArt.h"
#include "ItemArt.h"
#include "MusicLoop.h"
#include "SoundBank.h"
#include "UiArt.h"

namespace artgen {

namespace {

// Every food and item is one size; the game scales it to its collider.
constexpr int kItemSize = 256;
constexpr int kIconSize = 128;
constexpr int kStripCell = 128;

using Draw = std::function<void(cairo_t*, double width, double height)>;

// Pictures this wide or tall also come drawn at half size, in sprites/half/: a window at half the
// field's size or less (the desktop's default 540 x 960) loads those, a quarter of the pixels to
// decode and keep (the background alone: 7.9 MiB -> 2 MiB).
constexpr int kHalfFrom = 512;

void Sprite(AssetSet& set, const std::string& name, int width, int height, const Draw& draw) {
    const Canvas canvas(width, height);
    draw(canvas.Context(), width, height);
    set.AddSprite("sprites/" + name + ".png", canvas);
    if (width >= kHalfFrom || height >= kHalfFrom) {
        const Canvas half((width + 1) / 2, (height + 1) / 2);
        cairo_scale(half.Context(), 0.5, 0.5);
        draw(half.Context(), width, height);
        set.AddSprite("sprites/half/" + name + ".png", half);
    }
}

void Square(AssetSet& set, const std::string& name, int size,
            const std::function<void(cairo_t*, double)>& draw) {
    Sprite(set, name, size, size, [&](cairo_t* cr, double w, double) { draw(cr, w); });
}

void AddFoods(AssetSet& set) {
    for (const Family family : kFamilies) {
        const std::string suffix(FamilySuffix(family));
        for (int tier = 1; tier <= kTierCount; ++tier) {
            const std::string name = "food_" + std::to_string(tier) + suffix;
            // The whole food for pictures; its two layers for play, where the body rolls.
            for (const auto& [layer, ending] :
                 {std::pair{FoodLayer::Whole, ""}, std::pair{FoodLayer::Body, "_body"},
                  std::pair{FoodLayer::Face, "_face"}}) {
                Square(set, name + ending, kItemSize, [&](cairo_t* cr, double size) {
                    DrawFood(cr, family, tier, size / 2.0, size / 2.0, size / 2.0, layer);
                });
            }
        }
        // The burst where two foods merge into this tier, in its colours.
        for (int tier = 2; tier <= kTierCount; ++tier) {
            const Rgb colour = TierColour(family, tier);
            Square(set, "merge_effect_" + std::to_string(tier) + suffix, kItemSize,
                   [&](cairo_t* cr, double size) {
                       DrawTierBurst(cr, size, colour, Lighten(colour, 0.35));
                   });
        }
        Sprite(set, suffix.empty() ? "tier_strip" : "tier_strip_" + suffix,
               kStripCell * kDroppableTierCount, kStripCell,
               [&](cairo_t* cr, double w, double h) { DrawTierStrip(cr, family, w, h); });
    }
}

void AddItemsAndEffects(AssetSet& set) {
    Square(set, "bomb", kItemSize, DrawBomb);
    Square(set, "special", kItemSize, DrawSpecial);
    Square(set, "merge_effect", kItemSize, DrawMergeEffect);
    Square(set, "poof", kItemSize, DrawPoof);
    Square(set, "explosion", kItemSize, DrawExplosion);
}

void AddInterface(AssetSet& set) {
    Square(set, "heart", kIconSize, [](cairo_t* cr, double size) { DrawHeart(cr, size, true); });
    Square(set, "heart_empty", kIconSize,
           [](cairo_t* cr, double size) { DrawHeart(cr, size, false); });
    Sprite(set, "button", 256, 128, DrawButton);
    Square(set, "button_round", kIconSize, DrawRoundButton);
    Sprite(set, "panel", 128, 128, DrawPanel);
    Sprite(set, "bar_bg", 320, 48, DrawBarBackground);
    Sprite(set, "bar_fill", 320, 48, DrawBarFill);
    Square(set, "ring", kStripCell, DrawRing);
    Sprite(set, "badge", 440, 100, DrawBadge);
    Square(set, "next_bubble", kIconSize, DrawNextBubble);
    for (const auto& [family, name] :
         {std::pair{Family::Endless, "mode_endless"}, std::pair{Family::Pizza, "mode_pizza"},
          std::pair{Family::Braai, "mode_braai"}}) {
        Square(set, name, kIconSize,
               [family](cairo_t* cr, double size) { DrawFamilyPicture(cr, family, size); });
    }
    for (const std::string_view icon : kIconNames) {
        Square(set, "icon_" + std::string(icon), kIconSize,
               [&](cairo_t* cr, double size) { DrawIcon(cr, icon, size); });
    }
    // The abilities' buttons: greyed while charging, on a plate that glows when ready.
    for (const std::string_view icon : {"tnt", "random", "upgrade"}) {
        Square(set, "icon_" + std::string(icon) + "_grey", kIconSize,
               [&](cairo_t* cr, double size) { DrawGreyIcon(cr, icon, size); });
    }
    Square(set, "ability_plate", kIconSize, DrawAbilityPlate);
    Square(set, "ability_glow", 192, DrawAbilityGlow);
    Sprite(set, "white", 4, 4, DrawWhite);
    Square(set, "circle", kItemSize, DrawCircle);
}

void AddField(AssetSet& set) {
    Sprite(set, "height_limit", 1024, 128, DrawHeightLimit);
    Sprite(set, "danger_line", 1024, 32, DrawDangerLine);
    Sprite(set, "lid", 1024, 48, DrawLid);
    Sprite(set, "container", 768, 1152, DrawContainer);
    Sprite(set, "wall", 64, 512, DrawWall);
    // Three quarters of a pixel per field unit: the soft backdrop looks the same, and it keeps
    // the pixels of the field-sized picture it replaced though it covers half as much again.
    Sprite(set, "background", static_cast<int>(kBackdropWidth * 0.75),
           static_cast<int>(kBackdropHeight * 0.75), DrawBackground);
    Sprite(set, "tablecloth", static_cast<int>(kBackdropWidth * 0.75),
           static_cast<int>(kClothHeight * 0.75), DrawTablecloth);
    Sprite(set, "bunting", static_cast<int>(kBackdropWidth), static_cast<int>(kBuntingHeight),
           DrawBunting);
}

// Installed beside the game's assets, not read by the game: share/icons/hicolor/<N>x<N>/apps.
void AddAppIcon(AssetSet& set) {
    for (const int size : kAppIconSizes) {
        const Canvas canvas(size, size);
        DrawAppIcon(canvas.Context(), size);
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        set.AddSprite("icons/hicolor/" + dim + "/apps/grubtide.png", canvas);
    }
}

void AddSounds(AssetSet& set) {
    for (const std::string_view sound : kSoundNames) {
        set.AddSound("sounds/" + std::string(sound) + ".wav", SynthesizeSound(sound), kSampleRate);
    }
    // Music apart from the effects: the game streams it instead of holding it in memory.
    set.AddSound("music/picnic.wav", SynthesizeMusic(), kSampleRate);
}

}  // namespace

AssetSet GenerateAssets() {
    AssetSet set;
    AddFoods(set);
    AddItemsAndEffects(set);
    AddInterface(set);
    AddField(set);
    AddAppIcon(set);
    AddSounds(set);
    return set;
}

}  // namespace artgen
