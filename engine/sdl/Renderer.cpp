/*
 * Draws one frame of the engine's objects through an SDL renderer, into an image kept here or
 * straight into the window. Render sets up the maps from units to pixels, walks the object tree
 * with Collect into two flat lists (world and UI), sorts them and hands the items to the Draw
 * functions, which put quads into one shared batch. The maps, margins, button tints and frame
 * counter live in Impl and are set by Render before drawing starts, so the Draw functions make
 * sense only inside it. Size, margin and origin setters just store values for the next Render.
 * ReadPixels and SavePng need an earlier Render into the image.
 */
#include "engine/sdl/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <typeinfo>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Affine.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/sdl/Batcher.h"
#include "engine/sdl/TextCache.h"
#include "engine/sdl/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiControl.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Utf8.h"

namespace engine {

namespace {

// The neutral tint: multiplying by it changes nothing.
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Fills the frame when the engine has no main camera to give a colour.
constexpr Color kDefaultBackground{0.11f, 0.12f, 0.16f, 1.0f};

// Clamps before converting, because a float outside Uint8's range has no defined conversion. The
// added half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
Uint8 Channel(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color ToSdl(Color c) {
    return SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// Own colour, times a tint (button states), then an animator's flash and fade.
Color Shade(Color c, const AnimLook& look, Color tint) {
    c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
    const float m = look.flashMix;
    // The flash pulls red, green and blue towards its colour and leaves alpha alone: red 0.2 with
    // a flash red of 1.0 and a mix of 0.5 becomes 0.6. It comes after the tint, so a full mix
    // shows the flash colour whatever the tint was.
    if (m > 0.0f) {
        c.r += (look.flash.r - c.r) * m;
        c.g += (look.flash.g - c.g) * m;
        c.b += (look.flash.b - c.b) * m;
    }
    c.a *= look.alpha;
    return c;
}

AnimLook Combine(const AnimLook& outer, const AnimLook& inner) {
    AnimLook out = outer;
    out.alpha *= inner.alpha;
    if (inner.flashMix > outer.flashMix) {
        out.flashMix = inner.flashMix;
        out.flash = inner.flash;
    }
    return out;
}

// What a component is to the renderer; worked out once per concrete type.
enum class Role { None, Sprite, Line, Image, Text, Field, Button, Animator, Canvas };

// Tests with dynamic_cast, so a subclass gets the role of its base. The first match wins; a new
// type that derives from one listed here must be tested before it to get a role of its own.
Role RoleOf(Component* c) {
    if (dynamic_cast<SpriteRenderer*>(c) != nullptr) {
        return Role::Sprite;
    }
    if (dynamic_cast<LineRenderer*>(c) != nullptr) {
        return Role::Line;
    }
    if (dynamic_cast<Image*>(c) != nullptr) {
        return Role::Image;
    }
    if (dynamic_cast<Text*>(c) != nullptr) {
        return Role::Text;
    }
    if (dynamic_cast<InputField*>(c) != nullptr) {
        return Role::Field;
    }
    if (dynamic_cast<Button*>(c) != nullptr) {
        return Role::Button;
    }
    if (dynamic_cast<Animator*>(c) != nullptr) {
        return Role::Animator;
    }
    if (dynamic_cast<Canvas*>(c) != nullptr) {
        return Role::Canvas;
    }
    return Role::None;
}

// One thing to draw, with what sorting and drawing need, so the tree is not walked again. The
// pointers are borrowed: objects and cached textures must stay put from Collect to the end of the
// frame. Collect fills it by position, so the order of the fields matters.
struct Item {
    Role role = Role::None;
    Component* component = nullptr;
    const TextureInfo* texture = nullptr;
    Affine world;
    AnimLook look;
    int layer = 0;  // world: sortingLayer; UI: canvas order
    int order = 0;
    int index = 0;  // hierarchy order
    bool worldSpace = false;
    bool upright = false;  // a sprite's uprightSprite: drawn without the object's rotation
};

// A box in frame pixels with y growing downwards; ToPixels makes it with x0 <= x1 and y0 <= y1.
struct PixelRect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    [[nodiscard]] float W() const { return x1 - x0; }
    [[nodiscard]] float H() const { return y1 - y0; }
};

// Maps two opposite corners and sorts them, since a map that flips y swaps top and bottom. Centre
// (10, 10) with half (4, 2) under a scale of (2, -2) gives x 12..28 and y -24..-16. With two
// corners only, the result fits maps that do not rotate.
PixelRect ToPixels(const UiRect& r, const Affine& map) {
    const Vec2 a = map.Apply(r.centre - r.half);
    const Vec2 b = map.Apply(r.centre + r.half);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Corners run from the top left to the right, down and back, with the texture coordinates in the
// same order; the two arrays must stay in step or the picture is twisted.
void RectQuad(Batcher& batch, SDL_Texture* tex, float x0, float y0, float x1, float y1, float u0,
              float v0, float u1, float v1, SDL_Color color) {
    const Vec2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const Vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    batch.Quad(tex, p, uv, color);
}

}  // namespace

struct Renderer::Impl {
    Impl(SDL_Renderer* r, const std::string& assetsDir)
        : sdl(r),
          textures(r, (std::filesystem::path(assetsDir) / "sprites").string()),
          text(r),
          batch(r) {}
    // SDL frees a renderer's textures along with the renderer, so this object has to go before the
    // SDL renderer does.
    ~Impl() {
        if (target != nullptr) {
            SDL_DestroyTexture(target);
        }
    }

    void Collect(GameObject& o, const Affine& parent, const AnimLook& look, const Canvas* canvas,
                 bool hidden);
    [[nodiscard]] Role CachedRole(Component* c);
    [[nodiscard]] Color TintOf(const Image* image) const;
    void DrawSprite(const Item& item);
    void DrawLine(const Item& item);
    void DrawImage(const Item& item);
    void DrawText(const Item& item);
    // A one-line text that fits `width` pixels: drawn at *drawPx, from px down to minPx, and
    // cut with an ellipsis when even minPx is too wide.
    [[nodiscard]] std::string FitOneLine(const std::string& line, int px, long minPx, bool bold,
                                         float width, int* drawPx);
    void DrawField(const Item& item, const Engine& engine);
    void DrawSelection(const Engine& engine);
    [[nodiscard]] const Affine& MapFor(const Item& item) const {
        return item.worldSpace ? worldToPx : fieldToPx;
    }

    // Borrowed: used here but not destroyed here.
    SDL_Renderer* sdl;
    TextureCache textures;
    TextCache text;
    // The last fitting of each best-fit label, so a label that stays the same measures nothing.
    struct Fitted {
        std::string line;
        int px = 0;
        long minPx = 0;
        bool bold = false;
        float width = 0.0f;
        std::string shown;
        int drawPx = 0;
    };
    // Keyed by the label's address. A new label at an old address does no harm, because DrawText
    // compares every input of the fitting before it uses an entry.
    std::map<const void*, Fitted> fitted;
    Batcher batch;
    // The frame image, owned here. Null until the first Render into an image and again after
    // DeviceReset.
    SDL_Texture* target = nullptr;
    // Size of the frame being drawn, margins included, in window mode too; DrawSprite culls
    // against it.
    int targetW = 0;
    int targetH = 0;
    int wantW = 540;  // the field's pixels
    int wantH = 960;
    bool toWindow = false;  // DrawToWindow: no frame image, the field's box of the window
    int originX = 0;
    int originY = 0;
    int marginL = 0;  // and the frame's past it
    int marginT = 0;
    int marginR = 0;
    int marginB = 0;
    float pinTop = 0.0f;  // pixels a sprite pinned to the top (bottom) edge moves up (down)
    float pinBottom = 0.0f;
    // True while target holds a finished frame. Making a new image, a device reset or a frame
    // drawn into the window clears it.
    bool hasFrame = false;
    // Counts Render calls; the text cache gets it with each request and again when it evicts.
    std::uint64_t frame = 0;
    RenderStats stats;

    // Outlives the frame: a concrete type's role cannot change, so it is found once and kept.
    std::vector<std::pair<const std::type_info*, Role>> roles;
    std::vector<Item> world;
    std::vector<Item> ui;
    // Filled from the buttons during Collect and read by DrawImage. A button may come later in the
    // tree than the image it tints, which is why drawing waits until the whole tree is collected.
    std::vector<std::pair<const Image*, Color>> tints;
    const Button* held = nullptr;
    int nextIndex = 0;
    Affine worldToPx;
    Affine fieldToPx;
    // One length scale for the world map, used for line widths and dashes.
    float worldPxPerUnit = 1.0f;
};

// Looks the type up in a short list and falls back to RoleOf's chain of casts on a miss. Types are
// compared by value, not by address, because one type may have more than one type_info object
// across shared libraries.
Role Renderer::Impl::CachedRole(Component* c) {
    const std::type_info* type = &typeid(*c);
    for (const auto& [t, role] : roles) {
        if (*t == *type) {
            return role;
        }
    }
    const Role role = RoleOf(c);
    roles.emplace_back(type, role);
    return role;
}

// Walks the tree parent first, building each object's transform and look from its parent's. The
// canvas and the hidden flag are passed by value, so a change made here reaches this object and
// its descendants but not its siblings. An inactive object cuts off its whole subtree.
void Renderer::Impl::Collect(GameObject& o, const Affine& parent, const AnimLook& look,
                             const Canvas* canvas, bool hidden) {
    if (!o.ActiveSelf()) {
        return;
    }
    const Transform& t = o.GetTransform();
    const Affine m =
        parent * Affine::FromLocal(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    AnimLook own = look;
    // Taken before the children are visited, so on an otherwise equal sort key a child is drawn
    // over its parent and a later sibling over an earlier one.
    const int index = nextIndex++;
    const auto& components = o.Components();
    // A first pass for animators and canvases alone: they affect the drawables on this same
    // object, whatever order the components were added in.
    for (const auto& ptr : components) {
        Component* c = ptr.get();
        if (c->IsRemoved()) {
            continue;
        }
        const Role role = CachedRole(c);
        if (role == Role::Animator && c->Enabled()) {
            own = Combine(own, static_cast<Animator*>(c)->Look());
        } else if (role == Role::Canvas) {
            if (c->Enabled()) {
                canvas = static_cast<Canvas*>(c);
            } else {
                // Nothing further down sets this back to false, so an enabled canvas nested in a
                // disabled one stays hidden too. Sprites and lines do not look at the flag.
                hidden = true;
            }
        }
    }
    for (const auto& ptr : components) {
        Component* c = ptr.get();
        if (c->IsRemoved() || !c->Enabled()) {
            continue;
        }
        const Role role = CachedRole(c);
        switch (role) {
            case Role::Sprite: {
                auto* s = static_cast<SpriteRenderer*>(c);
                if (!s->sprite.empty()) {
                    // Fetched now rather than when drawing, because the sort groups items by
                    // texture id.
                    const TextureInfo* tex = &textures.Get(s->sprite);
                    world.push_back(
                        {role, c, tex, m, own, s->sortingLayer, s->sortingOrder, index, true});
                }
                // The same component can give a second item. Both share layer and order, and the
                // sort puts the upright one on top.
                if (!s->uprightSprite.empty()) {
                    const TextureInfo* tex = &textures.Get(s->uprightSprite);
                    world.push_back({role, c, tex, m, own, s->sortingLayer, s->sortingOrder, index,
                                     true, true});
                }
                break;
            }
            case Role::Line: {
                auto* l = static_cast<LineRenderer*>(c);
                // DrawLine reads the first point without a check, so shorter lists must be dropped
                // here.
                if (l->points.size() >= 2) {
                    world.push_back(
                        {role, c, nullptr, m, own, l->sortingLayer, l->sortingOrder, index, true});
                }
                break;
            }
            case Role::Image:
            case Role::Text:
            case Role::Field:
                if (!hidden) {
                    // A control outside any canvas gets canvas order 0 and the field's map, as if
                    // it sat on a screen canvas of order 0.
                    auto* u = static_cast<UiControl*>(c);
                    ui.push_back({role, c, nullptr, m, own, canvas ? canvas->sortingOrder : 0,
                                  u->sortingOrder, index, canvas != nullptr && canvas->worldSpace});
                }
                break;
            case Role::Button: {
                auto* b = static_cast<Button*>(c);
                // The button draws nothing itself; its state shows through the image it points to.
                if (const Image* target = b->TargetImage()) {
                    tints.emplace_back(target, b->CurrentTint(held == b));
                }
                break;
            }
            default:
                break;
        }
    }
    // Children get `own`, not `look`, so an animator on this object fades and flashes its whole
    // subtree.
    for (GameObject* child : t.Children()) {
        Collect(*child, m, own, canvas, hidden);
    }
}

// When several buttons share an image, the first one met in the tree decides. An image without a
// button keeps its own colour.
Color Renderer::Impl::TintOf(const Image* image) const {
    for (const auto& [img, tint] : tints) {
        if (img == image) {
            return tint;
        }
    }
    return kWhite;
}

void Renderer::Impl::DrawSprite(const Item& item) {
    const auto* s = static_cast<const SpriteRenderer*>(item.component);
    const Color c = Shade(s->color, item.look, kWhite);
    if (c.a <= 0.0f) {
        return;
    }
    const TextureInfo& tex = *item.texture;
    // Both sizes must be zero to mean the picture's own size, taken as units; with just one at
    // zero the sprite has no extent on that axis.
    const bool native = s->size.x == 0.0f && s->size.y == 0.0f;
    const float hw = (native ? static_cast<float>(tex.width) : s->size.x) * 0.5f;
    const float hh = (native ? static_cast<float>(tex.height) : s->size.y) * 0.5f;
    Affine world = item.world;
    // The lengths of the two axes are the scale without the turn: a quarter turn at scale 2, with
    // a = 0, b = 2, c = -2, d = 0, becomes 2, 0, 0, 2. Lengths are never negative, so a mirroring
    // scale is dropped as well.
    if (item.upright) {
        // Keep the scale and the place, drop the turn.
        world = {std::hypot(world.a, world.b), 0.0f,     0.0f,
                 std::hypot(world.c, world.d), world.tx, world.ty};
    }
    Affine m = worldToPx * world;
    if (const int edge = s->PinnedEdge(); edge != 0) {
        // Shifts the sprite by the margin so that it reaches the frame's edge rather than the
        // field's. Pixel y grows downwards: with a top margin of 40 a positive edge moves it 40
        // up, while a negative edge moves it down by the bottom margin.
        m.ty -= edge > 0 ? pinTop : -pinBottom;
    }
    // World y points up, so +hh is the top of the picture and goes with v = 0 when nothing is
    // flipped.
    const Vec2 p[4] = {m.Apply({-hw, hh}), m.Apply({hw, hh}), m.Apply({hw, -hh}),
                       m.Apply({-hw, -hh})};
    // Skip what lies wholly outside the frame.
    float minX = p[0].x;
    float maxX = p[0].x;
    float minY = p[0].y;
    float maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    // Compares the bounding box with the whole frame, margins included. A turned sprite near a
    // corner may pass though none of it shows, which costs a quad but never loses a visible one.
    if (maxX < 0.0f || maxY < 0.0f || minX > static_cast<float>(targetW) ||
        minY > static_cast<float>(targetH)) {
        return;
    }
    // A label is never mirrored either.
    const float u0 = s->flipX && !item.upright ? 1.0f : 0.0f;
    const float v0 = s->flipY && !item.upright ? 1.0f : 0.0f;
    // A flip swaps the two ends of an axis: u0 = 1 makes the right-hand corners read 0.
    const Vec2 uv[4] = {{u0, v0}, {1.0f - u0, v0}, {1.0f - u0, 1.0f - v0}, {u0, 1.0f - v0}};
    batch.Quad(tex.texture, p, uv, ToSdl(c));
    ++stats.sprites;
}

// Turns a polyline into one quad per solid piece, worked out in pixels after mapping the points.
// Neighbouring pieces are not joined, so a sharp bend in a wide line shows a notch on its outer
// side.
void Renderer::Impl::DrawLine(const Item& item) {
    const auto* l = static_cast<const LineRenderer*>(item.component);
    const Color c = Shade(l->color, item.look, kWhite);
    if (c.a <= 0.0f || l->width <= 0.0f) {
        return;
    }
    const SDL_Color color = ToSdl(c);
    // The width follows the camera's scale but not the object's, even when the points are local to
    // the object.
    const float half = l->width * worldPxPerUnit * 0.5f;
    const float dash = l->dashLength * worldPxPerUnit;
    // A negative gap counts as none, so a period is never shorter than its dash.
    const float gap = std::max(0.0f, l->gapLength * worldPxPerUnit);
    const Vec2 zero[4] = {};
    float phase = 0.0f;  // distance into the current dash + gap period, carried across points
    auto toPx = [&](Vec3 p) {
        const Vec2 w = l->useWorldSpace ? p.XY() : item.world.Apply(p.XY());
        return worldToPx.Apply(w);
    };
    auto segment = [&](Vec2 a, Vec2 b) {
        const Vec2 d = b - a;
        const float len = d.Length();
        // Two equal points have no direction, and dividing by their distance would give no usable
        // numbers.
        if (len <= 0.0f) {
            return;
        }
        // The direction turned a quarter and scaled to half the width. From (0, 0) to (10, 0) with
        // half 2 it is (0, 2), and the quad spans y -2..2.
        const Vec2 n{-d.y / len * half, d.x / len * half};
        const Vec2 q[4] = {a + n, b + n, b - n, a - n};
        batch.Quad(nullptr, q, zero, color);
        ++stats.sprites;
    };
    Vec2 a = toPx(l->points[0]);
    for (size_t i = 1; i < l->points.size(); ++i) {
        const Vec2 b = toPx(l->points[i]);
        if (dash <= 0.0f) {
            segment(a, b);
        } else {
            const Vec2 d = b - a;
            const float len = d.Length();
            float s = 0.0f;
            // Steps to the end of the current dash or gap, or to the end of the segment if that is
            // nearer. Dash 4 and gap 2 over a length of 10 draw 0..4 and 6..10 and leave phase at
            // 4, so the next segment starts with the gap and the pattern runs on round the bend.
            while (s < len) {
                const float period = dash + gap;
                const bool inDash = phase < dash;
                const float step = std::min(len - s, inDash ? dash - phase : period - phase);
                if (inDash) {
                    segment(a + d * (s / len), a + d * ((s + step) / len));
                }
                s += step;
                phase += step;
                if (phase >= period) {
                    phase -= period;
                }
            }
        }
        a = b;
    }
}

namespace {

// Nine slices: corners keep their size (border texels, drawn at the map's scale), edges and
// middle stretch.
void DrawNineSlices(Batcher& batch, const TextureInfo& tex, const PixelRect& r, float border,
                    const Affine& map, SDL_Color color) {
    // Half the picture is the limit for the texels and half the box for the pixels, so opposite
    // borders meet in the middle and never cross.
    const float bx = std::min(border, tex.width * 0.5f);
    const float by = std::min(border, tex.height * 0.5f);
    const float ox = std::min(border * std::fabs(map.a), r.W() * 0.5f);
    const float oy = std::min(border * std::fabs(map.d), r.H() * 0.5f);
    // With border 20, a map scale of 0.5, a box 100 wide and a picture 80 wide, the cuts lie at 0,
    // 10, 90 and 100 pixels from the left and at u 0, 0.25, 0.75 and 1.
    const float xs[4] = {r.x0, r.x0 + ox, r.x1 - ox, r.x1};
    const float ys[4] = {r.y0, r.y0 + oy, r.y1 - oy, r.y1};
    const float us[4] = {0.0f, bx / tex.width, 1.0f - bx / tex.width, 1.0f};
    const float vs[4] = {0.0f, by / tex.height, 1.0f - by / tex.height, 1.0f};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // In a box too small for both borders the middle row or column has no size and is
            // skipped.
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j]) {
                RectQuad(batch, tex.texture, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j],
                         us[i + 1], vs[j + 1], color);
            }
        }
    }
}

// The first `f` (0..1] of the width, from the left or (origin 1) from the right.
void DrawHorizontalFill(Batcher& batch, SDL_Texture* t, const PixelRect& r, float f, int origin,
                        SDL_Color color) {
    // Position and texture are cut by the same share, so the picture is uncovered rather than
    // squeezed. A width of 200 at f 0.25 from the right draws the last 50 pixels with u 0.75..1.
    if (origin == 1) {
        RectQuad(batch, t, r.x1 - r.W() * f, r.y0, r.x1, r.y1, 1.0f - f, 0.0f, 1.0f, 1.0f, color);
    } else {
        RectQuad(batch, t, r.x0, r.y0, r.x0 + r.W() * f, r.y1, 0.0f, 0.0f, f, 1.0f, color);
    }
}

// The first `f` (0..1] of the height, from the bottom or (origin 1) from the top.
void DrawVerticalFill(Batcher& batch, SDL_Texture* t, const PixelRect& r, float f, int origin,
                      SDL_Color color) {
    // Pixel y grows downwards, so the default fill hangs on y1: a height of 100 at f 0.3 draws the
    // lowest 30 pixels with v 0.7..1.
    if (origin == 1) {
        RectQuad(batch, t, r.x0, r.y0, r.x1, r.y0 + r.H() * f, 0.0f, 0.0f, 1.0f, f, color);
    } else {
        RectQuad(batch, t, r.x0, r.y1 - r.H() * f, r.x1, r.y1, 0.0f, 1.0f - f, 1.0f, 1.0f, color);
    }
}

// A sweep of `f` (0..1) of a full turn from the origin's side (0 bottom, 1 right, 2 top, 3
// left), as one fan: in a unit square with y up, the centre, the boundary point at the start
// angle, every corner the sweep passes, the boundary point where it ends.
void DrawRadialFill(Batcher& batch, SDL_Texture* t, const PixelRect& r, float f, int origin,
                    bool clockwise, SDL_Color color) {
    // Degrees counter-clockwise from the right, indexed by origin; the clamp below keeps an odd
    // origin inside the table.
    static constexpr float kStart[4] = {270.0f, 0.0f, 90.0f, 180.0f};
    const float start = kStart[std::clamp(origin, 0, 3)];
    const float dir = clockwise ? -1.0f : 1.0f;
    const float sweep = f * 360.0f;
    // Stretches the direction until its larger part reaches half a side, which lands on the
    // square's edge. At 45 degrees both parts are about 0.707, k is about 0.707 too, and the point
    // is the corner (1, 1).
    auto boundary = [](float degrees) {
        const float rad = degrees * std::numbers::pi_v<float> / 180.0f;
        const float dx = std::cos(rad);
        const float dy = std::sin(rad);
        const float k = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
        return Vec2{0.5f + dx * k, 0.5f + dy * k};
    };
    // Seven points at most: the centre, the start, four corners and the end.
    Vec2 unit[8];
    int n = 0;
    unit[n++] = {0.5f, 0.5f};
    unit[n++] = boundary(start);
    float corners[4];
    int nc = 0;
    for (float corner : {45.0f, 135.0f, 225.0f, 315.0f}) {
        float dist = (corner - start) * dir;
        // How far the sweep must go to reach this corner, brought into 0..360. fmod keeps the sign
        // of its input, hence the added turn and the second fmod. From the bottom (270) clockwise,
        // the corner at 225 is 45 away and the one at 315 is 315 away.
        dist = std::fmod(std::fmod(dist, 360.0f) + 360.0f, 360.0f);
        // Strict on both ends, so a corner at the very start or end is not added beside the
        // boundary point already there.
        if (dist > 0.0f && dist < sweep) {
            corners[nc++] = dist;
        }
    }
    // The corners were tested in order of angle, not in order of the sweep, and a fan must visit
    // its rim in order or its triangles overlap.
    for (int i = 1; i < nc; ++i) {  // at most four: insertion sort
        for (int j = i; j > 0 && corners[j - 1] > corners[j]; --j) {
            std::swap(corners[j - 1], corners[j]);
        }
    }
    for (int i = 0; i < nc; ++i) {
        unit[n++] = boundary(start + dir * corners[i]);
    }
    // A quarter clockwise from the bottom ends up with the centre, (0.5, 0), (0, 0) and (0, 0.5):
    // the lower left quarter.
    unit[n++] = boundary(start + dir * sweep);
    Vec2 pts[8];
    Vec2 uvs[8];
    for (int i = 0; i < n; ++i) {
        // The unit square has y up while pixels and v run down, so both are turned over here.
        pts[i] = {r.x0 + unit[i].x * r.W(), r.y1 - unit[i].y * r.H()};
        uvs[i] = {unit[i].x, 1.0f - unit[i].y};
    }
    batch.Fan(t, pts, uvs, n, color);
}

}  // namespace

// An image control: whole, nine-sliced, or filled by its fill method and amount.
void Renderer::Impl::DrawImage(const Item& item) {
    const auto* img = static_cast<const Image*>(item.component);
    const Color c = Shade(img->color, item.look, TintOf(img));
    if (c.a <= 0.0f) {
        return;
    }
    const Affine& map = MapFor(item);
    const PixelRect r = ToPixels(img->Rect(), map);
    // An empty box has nothing to show, and the slicing and filling below can then count on a
    // positive width and height.
    if (r.W() <= 0.0f || r.H() <= 0.0f) {
        return;
    }
    const TextureInfo* tex = img->sprite.empty() ? nullptr : &textures.Get(img->sprite);
    // Without a sprite the texture is null and the quad is plain colour.
    SDL_Texture* t = tex != nullptr ? tex->texture : nullptr;
    const SDL_Color color = ToSdl(c);
    const float f = std::clamp(img->fillAmount, 0.0f, 1.0f);
    // Counted before the fill is looked at, so an image with a fill of zero counts though it draws
    // nothing.
    ++stats.controls;
    const auto whole = [&] { RectQuad(batch, t, r.x0, r.y0, r.x1, r.y1, 0, 0, 1, 1, color); };
    switch (img->Method()) {
        case FillMethod::None:
            // Slicing goes with unfilled images only; the fill methods ignore the border and
            // stretch the picture.
            if (img->sliceBorder > 0.0f && tex != nullptr) {
                DrawNineSlices(batch, *tex, r, img->sliceBorder, map, color);
            } else {
                whole();
            }
            return;
        case FillMethod::Horizontal:
            if (f > 0.0f) {
                DrawHorizontalFill(batch, t, r, f, img->fillOrigin, color);
            }
            return;
        case FillMethod::Vertical:
            if (f > 0.0f) {
                DrawVerticalFill(batch, t, r, f, img->fillOrigin, color);
            }
            return;
        case FillMethod::Radial360:
            // A full turn is the plain rectangle, so the fan gets amounts strictly between 0 and
            // 1.
            if (f >= 1.0f) {
                whole();
            } else if (f > 0.0f) {
                DrawRadialFill(batch, t, r, f, img->fillOrigin, img->fillClockwise, color);
            }
            return;
    }
}

// Picks a glyph size from the map's scale, fits or wraps the text, takes its texture from the
// cache and places it in the label's box by the anchor. The object's own scale is applied to the
// finished texture, not to the glyph size, so a pulsing label does not need new glyphs each frame.
void Renderer::Impl::DrawText(const Item& item) {
    const auto* label = static_cast<const Text*>(item.component);
    if (label->text.empty()) {
        return;
    }
    const Color c = Shade(label->color, item.look, kWhite);
    if (c.a <= 0.0f) {
        return;
    }
    const Affine& map = MapFor(item);
    const float k = std::fabs(map.d);  // pixels per unit, vertically
    // Whole pixels and at least one: font size 36 at 0.5 pixels per unit renders at 18.
    const int px = std::max(1, static_cast<int>(std::lround(label->fontSize * k)));
    const PixelRect r = ToPixels(label->Rect(), map);
    // The glyphs render at the unscaled size and draw scaled with the object (pulses stay smooth).
    const float s = std::max(1e-3f, std::hypot(item.world.c, item.world.d));
    const TextAnchor anchor = label->Anchor();
    // The anchor's values run row by row, three to a row: 5 is column 2, row 1, the middle of the
    // right side.
    const int column = static_cast<int>(anchor) % 3;
    const int row = static_cast<int>(anchor) / 3;
    const auto align = column == 0   ? TextCache::Align::Left
                       : column == 2 ? TextCache::Align::Right
                                     : TextCache::Align::Center;
    // The texture is drawn s times larger, so the room for glyphs is the box divided by s: 300
    // pixels at s = 1.5 wrap at 200. Zero means no wrapping. The lower limit on s keeps this
    // division sound for an object scaled to nothing.
    const int wrap = label->wrap && r.W() > 0.0f ? static_cast<int>(r.W() / s) : 0;
    int drawPx = px;
    const std::string* shown = &label->text;
    // Best fit is for single lines: a label that wraps or holds a line break keeps its font size.
    if (label->bestFit && wrap == 0 && r.W() > 0.0f &&
        label->text.find('\n') == std::string::npos) {
        const long minPx = std::lround(label->minFontSize * k);
        const float width = r.W() / s;
        // Must stay ahead of the lookup below, since clearing would leave the reference `f` and
        // the `shown` pointer dangling.
        if (fitted.size() > 512) {
            fitted.clear();  // labels come and go; the entries of gone ones are only memory
        }
        Fitted& f = fitted[label];
        // A fresh entry has an empty line and the label's text is not empty here, so a new label
        // always fails this test and is measured.
        if (f.line != label->text || f.px != px || f.minPx != minPx || f.bold != label->bold ||
            f.width != width) {
            f = {label->text, px, minPx, label->bold, width, {}, px};
            f.shown = FitOneLine(label->text, px, minPx, label->bold, width, &f.drawPx);
        }
        drawPx = f.drawPx;
        shown = &f.shown;
    }
    const TextTexture* tex = text.Get(*shown, drawPx, label->bold, 0, wrap, align, frame);
    if (tex == nullptr) {
        return;
    }
    const float w = tex->width * s;
    const float h = tex->height * s;
    // Centred by default. A box without area has no sides to align to, so its text stays centred
    // on the box's position whatever the anchor.
    float x = (r.x0 + r.x1 - w) * 0.5f;
    float y = (r.y0 + r.y1 - h) * 0.5f;
    if (r.W() > 0.0f && r.H() > 0.0f) {
        x = column == 0 ? r.x0 : column == 2 ? r.x1 - w : x;
        y = row == 0 ? r.y0 : row == 2 ? r.y1 - h : y;
    }
    // In glyph pixels, like the text; a width that rounds to zero draws no outline.
    const int outline = static_cast<int>(std::lround(label->outlineWidth * k));
    if (outline > 0) {
        const Color oc = Shade(label->outlineColor, item.look, kWhite);
        // Drawn before the text so that it lies underneath. Moving it up and left by the outline's
        // width lines the two up when the outline texture has that much extra on each side. `tex`
        // is used again after this second Get, so the cache must not move its entries.
        if (const TextTexture* o =
                text.Get(*shown, drawPx, label->bold, outline, wrap, align, frame)) {
            const float d = outline * s;
            RectQuad(batch, o->texture, x - d, y - d, x - d + o->width * s, y - d + o->height * s,
                     0.0f, 0.0f, 1.0f, 1.0f, ToSdl(oc));
        }
    }
    RectQuad(batch, tex->texture, x, y, x + w, y + h, 0.0f, 0.0f, 1.0f, 1.0f, ToSdl(c));
    ++stats.controls;
}

// Tries the full size, then smaller sizes down to the floor, and cuts characters only when the
// floor is still too wide. The caller passes a width above zero.
std::string Renderer::Impl::FitOneLine(const std::string& line, int px, long minPx, bool bold,
                                       float width, int* drawPx) {
    *drawPx = px;
    const float measured = static_cast<float>(text.Measure(line, px, bold));
    if (measured <= width) {
        return line;
    }
    // Smaller first, in whole pixels (a glyph's width does not scale exactly with its size).
    const int floorPx = minPx > 0 ? std::clamp(static_cast<int>(minPx), 1, px) : px;
    // A first guess by proportion, then down a pixel at a time while it is too wide: 40 px
    // measuring 500 for a width of 300 starts at 24. It never goes back up, so the result may be a
    // pixel smaller than the best.
    int fit = std::max(floorPx, static_cast<int>(std::floor(px * width / measured)));
    while (fit > floorPx && static_cast<float>(text.Measure(line, fit, bold)) > width) {
        --fit;
    }
    *drawPx = fit;
    if (static_cast<float>(text.Measure(line, fit, bold)) <= width) {
        return line;
    }
    // Still too wide at the smallest size: the most characters that fit, then an ellipsis.
    static const std::string kEllipsis = "\u2026";
    // Binary search between a count that fits and one that does not. With 10 characters of which 6
    // fit, it tries 5, 7 and 6 and keeps 6. Zero is taken to fit without measuring, so a very
    // narrow box still gets the lone ellipsis.
    std::size_t lo = 0;                   // characters kept: fits
    std::size_t hi = utf8::Length(line);  // does not fit
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        // The ellipsis is measured along with the text, and cutting at a character's offset never
        // splits a multi-byte character.
        const std::string tried = line.substr(0, utf8::OffsetOf(line, mid)) + kEllipsis;
        if (static_cast<float>(text.Measure(tried, fit, bold)) <= width) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return line.substr(0, utf8::OffsetOf(line, lo)) + kEllipsis;
}

// Draws the background, then the text and caret clipped to the inner box. The text scrolls by
// whole characters, worked out anew from the caret each time, so no scroll position is kept
// between frames.
void Renderer::Impl::DrawField(const Item& item, const Engine& engine) {
    const auto* field = static_cast<const InputField*>(item.component);
    const Affine& map = MapFor(item);
    const PixelRect r = ToPixels(field->Rect(), map);
    if (r.W() <= 0.0f || r.H() <= 0.0f) {
        return;
    }
    ++stats.controls;
    const Color bg = Shade(field->color, item.look, kWhite);
    if (bg.a > 0.0f) {
        SDL_Texture* t = field->sprite.empty() ? nullptr : textures.Get(field->sprite).texture;
        RectQuad(batch, t, r.x0, r.y0, r.x1, r.y1, 0.0f, 0.0f, 1.0f, 1.0f, ToSdl(bg));
    }
    const float k = std::fabs(map.d);
    const int px = std::max(1, static_cast<int>(std::lround(field->fontSize * k)));
    // Room on each side in proportion to the font: size 40 at 0.5 pixels per unit leaves 7 pixels.
    const float pad = field->fontSize * 0.35f * k;
    const float innerX0 = r.x0 + pad;
    const float innerW = std::max(0.0f, r.W() - 2.0f * pad);
    const std::string shown = field->DisplayText();
    const bool placeholder = shown.empty();
    const std::string& str = placeholder ? field->placeholder : shown;
    const Color color =
        Shade(placeholder ? field->placeholderColor : field->textColor, item.look, kWhite);
    // The placeholder is not typed text, so the caret stands at its left edge.
    const std::string beforeCaret = placeholder ? std::string() : field->DisplayTextBeforeCaret();
    const float caretX = static_cast<float>(text.Measure(beforeCaret, px, false));
    // At least two pixels, so it stays visible at small sizes.
    const float caretW = std::max(2.0f, px * 0.06f);
    // Keep the caret in view: when the text up to it is wider than the field, hide whole
    // characters at the left (the fewest that let it fit), so no letter is cut in half there.
    float scroll = 0.0f;
    if (caretX + caretW > innerW) {
        // lo hides too few characters and hi enough, ending on the smallest hi. With 20 characters
        // of 10 pixels, a caret of 2 and an inner width of 102, it hides 10: the caret then stands
        // at 100 and ends right at the edge.
        std::size_t lo = 0;  // characters hidden: too few
        std::size_t hi = utf8::Length(beforeCaret);
        while (lo + 1 < hi) {
            const std::size_t mid = (lo + hi) / 2;
            const std::string rest = beforeCaret.substr(utf8::OffsetOf(beforeCaret, mid));
            if (static_cast<float>(text.Measure(rest, px, false)) + caretW <= innerW) {
                hi = mid;
            } else {
                lo = mid;
            }
        }
        // The width of the hidden characters; text and caret both move left by it and so stay
        // together.
        scroll = static_cast<float>(
            text.Measure(beforeCaret.substr(0, utf8::OffsetOf(beforeCaret, hi)), px, false));
    }

    // Quads still waiting in the batch belong to earlier items and would be cut by the clip
    // rectangle if they were sent after it is set.
    batch.Flush();
    const SDL_Rect clip{static_cast<int>(std::floor(innerX0)), static_cast<int>(std::floor(r.y0)),
                        static_cast<int>(std::ceil(innerW)), static_cast<int>(std::ceil(r.H()))};
    SDL_RenderSetClipRect(sdl, &clip);
    if (const TextTexture* tex = text.Get(str, px, false, 0, 0, TextCache::Align::Left, frame)) {
        const float y = (r.y0 + r.y1 - tex->height) * 0.5f;
        const float x = innerX0 - scroll;
        RectQuad(batch, tex->texture, x, y, x + tex->width, y + tex->height, 0.0f, 0.0f, 1.0f, 1.0f,
                 ToSdl(color));
    }
    // The caret shows during the first half of each unit of RealTime: at 12.3 it is on, at 12.7
    // off.
    const bool focused = engine.GetUi().Focused() == field;
    const bool blinkOn = std::fmod(engine.GetTime().RealTime(), 1.0) < 0.5;
    if (focused && blinkOn) {
        const float lineH = static_cast<float>(text.LineHeight(px, false));
        const float cx = innerX0 + caretX - scroll;
        const float cw = caretW;
        const float cy = (r.y0 + r.y1 - lineH) * 0.5f;
        RectQuad(batch, nullptr, cx, cy, cx + cw, cy + lineH, 0.0f, 0.0f, 0.0f, 0.0f,
                 ToSdl(Shade(field->textColor, item.look, kWhite)));
    }
    // The text and caret must be sent while the clip still holds; lifting it first would let long
    // text run out of the field.
    batch.Flush();
    SDL_RenderSetClipRect(sdl, nullptr);
}

// The ring round the control that keys and pads have selected: a light band inside a dark one,
// so it stands out on light and dark art alike. Drawn over everything, unanimated.
void Renderer::Impl::DrawSelection(const Engine& engine) {
    const UiSystem& ui = engine.GetUi();
    const UiControl* control = ui.SelectionShown() ? ui.Selected() : nullptr;
    if (control == nullptr) {
        return;
    }
    const Canvas* canvas = control->GetCanvas();
    // The same choice that MapFor makes, repeated because a selection has no Item.
    const Affine& map = canvas != nullptr && canvas->worldSpace ? worldToPx : fieldToPx;
    const PixelRect r = ToPixels(control->Rect(), map);
    const float k = std::fabs(map.d);
    // Six units wide, but never under two pixels.
    const float band = std::max(2.0f, 6.0f * k);
    // Four strips, grown outwards from the control. The side strips leave out the corners, which
    // the top and bottom ones already cover.
    const auto frame = [&](float grow, float width, SDL_Color color) {
        const float x0 = r.x0 - grow;
        const float y0 = r.y0 - grow;
        const float x1 = r.x1 + grow;
        const float y1 = r.y1 + grow;
        RectQuad(batch, nullptr, x0, y0, x1, y0 + width, 0, 0, 0, 0, color);
        RectQuad(batch, nullptr, x0, y1 - width, x1, y1, 0, 0, 0, 0, color);
        RectQuad(batch, nullptr, x0, y0 + width, x0 + width, y1 - width, 0, 0, 0, 0, color);
        RectQuad(batch, nullptr, x1 - width, y0 + width, x1, y1 - width, 0, 0, 0, 0, color);
    };
    // The dark ring fills 0 to 3 bands outside the control and the light one covers the middle
    // band: with a band of 3 pixels, dark is 0..9 and light 3..6. Drawing them in this order
    // leaves dark on both sides.
    frame(3.0f * band, 3.0f * band, SDL_Color{42, 22, 10, 255});
    frame(2.0f * band, band, SDL_Color{255, 214, 64, 255});
}

Renderer::Renderer(SDL_Renderer* renderer, const std::string& assetsDir)
    : impl_(std::make_unique<Impl>(renderer, assetsDir)) {}

// Defined here because destroying impl_ needs the complete Impl type.
Renderer::~Renderer() = default;

// At least one pixel each way, so the frame image never has a side of zero. An image of another
// size is replaced by the next Render.
void Renderer::SetFieldSize(int width, int height) {
    impl_->wantW = std::max(1, width);
    impl_->wantH = std::max(1, height);
}

int Renderer::FieldWidth() const {
    return impl_->wantW;
}

int Renderer::FieldHeight() const {
    return impl_->wantH;
}

// Negative margins count as none. Margins add to the frame around the field and do not shrink it:
// 540 with 20 on each side makes a frame 580 wide.
void Renderer::SetMargins(int left, int top, int right, int bottom) {
    impl_->marginL = std::max(0, left);
    impl_->marginT = std::max(0, top);
    impl_->marginR = std::max(0, right);
    impl_->marginB = std::max(0, bottom);
}

int Renderer::FrameWidth() const {
    return impl_->wantW + impl_->marginL + impl_->marginR;
}

int Renderer::FrameHeight() const {
    return impl_->wantH + impl_->marginT + impl_->marginB;
}

// The whole frame, margins included. It still belongs to the renderer, and a later Render or
// DeviceReset may destroy it, so ask again each frame instead of keeping the pointer.
SDL_Texture* Renderer::FieldTexture() const {
    return impl_->hasFrame ? impl_->target : nullptr;
}

bool Renderer::HasFrame() const {
    return impl_->hasFrame;
}

// Refers to live numbers that the next Render resets; copy them to keep them.
const RenderStats& Renderer::Stats() const {
    return impl_->stats;
}

// Lets go of the textures made on the old device; the next Render makes the image again and the
// caches refill as things are drawn. The fitted labels can stay, being only strings and sizes.
void Renderer::DeviceReset() {
    Impl& m = *impl_;
    m.textures.Clear();
    m.text.Clear();
    if (m.target != nullptr) {
        SDL_DestroyTexture(m.target);
        m.target = nullptr;
    }
    m.hasFrame = false;
}

// Matters in window mode only. It places the corner of the whole frame, margins included, not the
// corner of the field inside them.
void Renderer::SetFieldOrigin(int x, int y) {
    impl_->originX = x;
    impl_->originY = y;
}

void Renderer::DrawToWindow(bool on) {
    impl_->toWindow = on;
}

bool Renderer::DrawsToWindow() const {
    return impl_->toWindow;
}

void Renderer::Render(Engine& engine) {
    Impl& m = *impl_;
    ++m.frame;
    const int frameW = FrameWidth();
    const int frameH = FrameHeight();
    if (m.toWindow) {
        // The bars round the frame, then the frame's box as the whole of what is drawn.
        SDL_RenderSetViewport(m.sdl, nullptr);
        SDL_SetRenderDrawColor(m.sdl, 0, 0, 0, 255);
        SDL_RenderClear(m.sdl);
        const SDL_Rect box{m.originX, m.originY, frameW, frameH};
        // From here 0, 0 is the box's corner and drawing is cut at its edges, so the maps below
        // are the same in both modes.
        SDL_RenderSetViewport(m.sdl, &box);
        m.targetW = frameW;
        m.targetH = frameH;
    } else if (m.target == nullptr || m.targetW != frameW || m.targetH != frameH) {
        if (m.target != nullptr) {
            SDL_DestroyTexture(m.target);
        }
        m.target = SDL_CreateTexture(m.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     frameW, frameH);
        // Cleared before the result is checked, so a failed creation does not leave the old frame
        // announced as present.
        m.hasFrame = false;
        if (m.target == nullptr) {
            Log::Error(std::string("The frame image could not be made: ") + SDL_GetError());
            return;
        }
        // Copying the frame replaces what lies behind it instead of blending with it.
        SDL_SetTextureBlendMode(m.target, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(m.target, SDL_ScaleModeLinear);
        m.targetW = frameW;
        m.targetH = frameH;
    }
    if (!m.toWindow) {
        SDL_SetRenderTarget(m.sdl, m.target);
    }
    // A clip rectangle left over from earlier drawing would cut the frame.
    SDL_RenderSetClipRect(m.sdl, nullptr);

    const Camera* camera = Camera::Main(engine);
    const Color bg = camera != nullptr ? camera->backgroundColor : kDefaultBackground;
    // The background is written as it is, without mixing with the previous frame's pixels.
    SDL_SetRenderDrawBlendMode(m.sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m.sdl, Channel(bg.r), Channel(bg.g), Channel(bg.b), 255);
    if (m.toWindow) {
        SDL_RenderFillRect(m.sdl, nullptr);  // the viewport; a clear would paint the bars
    } else {
        SDL_RenderClear(m.sdl);
    }
    // Untextured shapes (plain images, lines, the caret) blend by the draw mode: blend them.
    SDL_SetRenderDrawBlendMode(m.sdl, SDL_BLENDMODE_BLEND);

    // Field units to frame pixels: the field's own pixels, moved in by the margins.
    Affine toPx = Affine::Scale(static_cast<float>(m.wantW) / kFieldWidth,
                                static_cast<float>(m.wantH) / kFieldHeight);
    toPx.tx = static_cast<float>(m.marginL);
    toPx.ty = static_cast<float>(m.marginT);
    m.pinTop = static_cast<float>(m.marginT);
    m.pinBottom = static_cast<float>(m.marginB);
    // The world follows the camera, while the UI map below does not, so screen controls stay put
    // when the camera moves. Without a camera the two are the same.
    m.worldToPx = toPx * (camera != nullptr ? camera->WorldToScreen() : FieldWorldToScreen());
    m.fieldToPx = toPx * FieldWorldToScreen();
    // The square root of the area scale, which a rotation does not change; an uneven scale of 4 by
    // 1 counts as 2.
    m.worldPxPerUnit =
        std::sqrt(std::fabs(m.worldToPx.a * m.worldToPx.d - m.worldToPx.b * m.worldToPx.c));
    // A frame of half the field's pixels or fewer (the desktop window's 540 x 960) draws every
    // picture at half its size or smaller: the half-size pictures do, at a quarter of the memory.
    constexpr float kHalf = 0.5f + 1e-4f;
    // The largest of the scales decides, so a zoomed-in camera brings back the full-size pictures.
    // It has to be set before Collect, which already asks for the sprites' textures.
    m.textures.SetHalfSize(std::max({std::fabs(toPx.a), std::fabs(toPx.d), m.worldPxPerUnit}) <=
                           kHalf);

    m.world.clear();
    m.ui.clear();
    m.tints.clear();
    m.nextIndex = 0;
    // Read before Collect, which compares each button with it to choose the tint.
    m.held = engine.GetUi().HeldButton();
    m.stats = {};
    m.batch.ResetStats();
    for (const auto& o : engine.Objects()) {
        // Roots only; Collect reaches the children itself, and starting from them too would draw
        // them twice.
        if (o->GetTransform().Parent() == nullptr) {
            m.Collect(*o, Affine{}, AnimLook{}, nullptr, false);
        }
    }

    // Texture id comes before hierarchy order here, so overlapping sprites of one layer and order
    // stack by picture, not by their place in the tree. Sprites that must overlap in a set way
    // need different orders. Lines have no texture and sort as id 0.
    std::sort(m.world.begin(), m.world.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) {
            return a.layer < b.layer;
        }
        if (a.order != b.order) {
            return a.order < b.order;
        }
        if (a.upright != b.upright) {
            return b.upright;  // labels over every body of their order
        }
        const int ta = a.texture != nullptr ? a.texture->id : 0;
        const int tb = b.texture != nullptr ? b.texture->id : 0;
        if (ta != tb) {
            return ta < tb;  // same-picture neighbours batch into one call
        }
        return a.index < b.index;
    });
    // No grouping by texture here: controls overlap on purpose, such as a label on its button, and
    // the hierarchy must decide.
    std::sort(m.ui.begin(), m.ui.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) {
            return a.layer < b.layer;
        }
        if (a.order != b.order) {
            return a.order < b.order;
        }
        return a.index < b.index;
    });

    // The whole world goes first, so controls on a world-space canvas also lie over every sprite,
    // whatever its layer.
    for (const Item& item : m.world) {
        if (item.role == Role::Sprite) {
            m.DrawSprite(item);
        } else {
            m.DrawLine(item);
        }
    }
    for (const Item& item : m.ui) {
        switch (item.role) {
            case Role::Image:
                m.DrawImage(item);
                break;
            case Role::Text:
                m.DrawText(item);
                break;
            case Role::Field:
                m.DrawField(item, engine);
                break;
            default:
                break;
        }
    }
    m.DrawSelection(engine);
    // Quads still waiting must go out before the viewport or the render target changes, or they
    // would land in the wrong place.
    m.batch.Flush();
    // Ends a capture asked for with CaptureNextFrame, so it covers one frame.
    m.batch.Capture(nullptr);
    if (m.toWindow) {
        SDL_RenderSetViewport(m.sdl, nullptr);
    } else {
        // Goes back to the window's target, not to whichever was set before Render; a caller
        // drawing elsewhere must set its target again.
        SDL_SetRenderTarget(m.sdl, nullptr);
    }
    // After drawing, so the texts used in this frame have already been requested with its number.
    m.text.Evict(m.frame);
    m.hasFrame = !m.toWindow;
    // Read after the last flush, so that its call is counted too.
    m.stats.drawCalls = m.batch.Calls();
    m.stats.textures = m.textures.Count();
    m.stats.textEntries = m.text.Count();
}

// The vector is borrowed until a Render runs to its end, so it must live that long. Null cancels a
// pending capture.
void Renderer::CaptureNextFrame(std::vector<GeometryCall>* calls) {
    impl_->batch.Capture(calls);
}

// Copies the frame image out as rows from the top, four bytes a pixel. Without a frame the outputs
// stay untouched; if the read itself fails, the size and buffer have already been set.
bool Renderer::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height,
                          std::string* error) {
    Impl& m = *impl_;
    if (!m.hasFrame) {
        if (error != nullptr) {
            *error = m.toWindow ? "frames are drawn straight into the window, which keeps none"
                                : "no frame has been drawn yet";
        }
        return false;
    }
    width = m.targetW;
    height = m.targetH;
    // Widened before multiplying, so a large frame does not overflow int. A frame of 540 x 960
    // takes 2,073,600 bytes.
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    // Reading works on the current target, so the image is set for the moment and the caller's
    // target put back, on failure too.
    SDL_Texture* previous = SDL_GetRenderTarget(m.sdl);
    SDL_SetRenderTarget(m.sdl, m.target);
    // This format means the byte order R, G, B, A on any machine, matching the four channels of
    // the buffer.
    const int rc =
        SDL_RenderReadPixels(m.sdl, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4);
    SDL_SetRenderTarget(m.sdl, previous);
    if (rc != 0) {
        if (error != nullptr) {
            *error = std::string("the frame could not be read: ") + SDL_GetError();
        }
        return false;
    }
    return true;
}

bool Renderer::SavePng(const std::string& path, std::string* error) {
    std::vector<std::uint8_t> rgba;
    int w = 0;
    int h = 0;
    if (!ReadPixels(rgba, w, h, error)) {
        return false;
    }
    // The surface uses rgba's memory without copying it, so the vector must stay alive and
    // unchanged until the surface is freed.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        if (error != nullptr) {
            *error = std::string("the frame could not be wrapped: ") + SDL_GetError();
        }
        return false;
    }
    const int rc = IMG_SavePNG(surface, path.c_str());
    // Freed before the result is checked, so success and failure both release it; the pixels
    // remain the vector's.
    SDL_FreeSurface(surface);
    if (rc != 0) {
        if (error != nullptr) {
            *error = "\"" + path + "\" could not be written: " + IMG_GetError();
        }
        return false;
    }
    return true;
}

}  // namespace engine
