#!/usr/bin/env python3
"""Writes the game's generated content: the food templates of the three families and the three
play scenes, which share one layout and differ only in their template family.

Run it after changing the layout or the food tuning; it rewrites content/templates/food/ and
content/scenes/TestScene*.json. `--check` only compares and exits 1 when a file is stale
(a test runs that, so the committed files never drift from this script).
"""
import argparse
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2] / "content"

# Families: scene, suffix of the template names, mode.
FAMILIES = [("TestScene", ""), ("TestScene 1", "p"), ("TestScene 2", "b")]
TIERS = 11

# Feel: radii grow by about a fifth per tier so the top tier spans about half the container's
# 720 units; heavy foods that barely bounce settle within a second.
TOP_RADIUS = 175.0
GROWTH = 1.22
DENSITY = 1.0
FRICTION = 0.5
RESTITUTION = 0.05
GRAVITY_SCALE = 1.8

# Layout of the play field (world units, y up, 1080 x 1920).
FLOOR_TOP = 380
WALL_LEFT_X = 160
WALL_RIGHT_X = 920
WALL_THICKNESS = 40
CONTAINER_TOP = 1440
DROPPER_Y = 1640
TOP_BAR_Y = 1840


def radius(tier):
    return round(TOP_RADIUS / GROWTH ** (TIERS - tier), 1)


def template_name(tier, suffix):
    return f"Food {tier}{suffix}"


def food_template(tier, suffix):
    r = radius(tier)
    components = [
        {"type": "Rigidbody2D", "bodyType": "Dynamic", "useAutoMass": True,
         "gravityScale": GRAVITY_SCALE, "linearDrag": 0.1, "angularDrag": 0.5},
        {"type": "CircleCollider2D", "radius": r, "density": DENSITY, "friction": FRICTION,
         "restitution": RESTITUTION},
        {"type": "SpriteRenderer", "sprite": f"food_{tier}{suffix}", "size": [2 * r, 2 * r],
         "sortingOrder": 10 + tier},
    ]
    if tier < TIERS:
        components.append({"type": "Food1Controller",
                           "blueprint": template_name(tier + 1, suffix),
                           "food_ScoreValue": 10 * tier,
                           "animBlueprint": "Merge Effect"})
    else:
        components.append({"type": "Food11Controller"})
    if tier <= 5:
        components.append({"type": "FoodHeightMarker"})
    return {"format": 1, "template": template_name(tier, suffix),
            "object": {"tag": f"Food{tier}", "layer": "Food", "components": components}}


def box(name, x, y, w, h, layer=0, trigger=False, tag=None, components=(), **extra):
    o = {"name": name, "position": [x, y], "layer": layer,
         "components": [{"type": "BoxCollider2D", "size": [w, h], "isTrigger": trigger},
                        *components]}
    if tag:
        o["tag"] = tag
    o.update(extra)
    return o


def label(name, x, y, w, h, text, size=48, color="#4a2a12", bold=True, align="MiddleCenter"):
    return {"name": name, "position": [x, y], "components": [
        {"type": "Text", "text": text, "size": [w, h], "fontSize": size, "color": color,
         "bold": bold, "alignment": align, "raycastTarget": False}]}


# The ability strip below the container: a button over a bar per ability, from y 160 to 330
# (below 140 stays free for the banner ad).
ABILITY_BUTTON_Y = 268
ABILITY_BAR_Y = 186
ABILITY_XS = {"tnt": 240, "random": 540, "upgrade": 840}


def ability_bar(back_name, bar_name, x):
    """A charge bar: a background with the fill image (the one the ability writes) in front."""
    return {"name": back_name, "position": [x, ABILITY_BAR_Y], "components": [
        {"type": "Image", "sprite": "bar_bg", "size": [240, 40], "raycastTarget": False}],
        "children": [{"name": bar_name, "components": [
            {"type": "Image", "sprite": "bar_fill", "size": [240, 40], "fillMethod": "Horizontal",
             "fillOrigin": 0, "fillAmount": 0, "raycastTarget": False}]}]}


def ability_button(name, icon, x, holder, component):
    """A button tagged "Button" (a tap on it never drops) that pulses while its bar is full."""
    return {"name": name, "tag": "Button", "position": [x, ABILITY_BUTTON_Y], "components": [
        {"type": "Image", "sprite": icon, "size": [100, 100]},
        {"type": "Button", "onClick": [
            {"object": holder, "component": component, "method": "OnSliderFull"}]},
        {"type": "AnimClip", "name": "ready", "kind": "pulse", "duration": 0.8, "loop": True,
         "pingPong": True, "ease": "inOut", "from": 1, "to": 1.12},
        {"type": "Animator", "parameters": ["BarFull"], "whenTrue": ["ready"],
         "whenFalse": [""]}]}


def ability_objects(suffix):
    """The three abilities' charge holders, bars and buttons, and the random clear's volume."""
    mid = (WALL_LEFT_X + WALL_RIGHT_X) / 2
    inner = WALL_RIGHT_X - WALL_LEFT_X - WALL_THICKNESS
    special = f"Special Item {suffix}" if suffix else "Special Item"
    upgrades = [template_name(t + 1, suffix) for t in range(1, TIERS)]
    return [
        {"name": "BombManager", "components": [
            {"type": "Bomb_Controller", "foodDrop": "Capsule", "bounds": "Bounds",
             "bomb": "Bomb"}]},
        # Its trigger volume covers the container, so it records every food that falls in.
        box("RandomAbility", mid, (FLOOR_TOP + CONTAINER_TOP) / 2, inner,
            CONTAINER_TOP - FLOOR_TOP, layer="Ignore Raycast", trigger=True, components=[
                {"type": "RandomAbility", "upgradeButton": "RandomButton", "image": "RandomBar",
                 "currentRandomScore": 0, "poof": "Poof", "foodDrop": "Capsule",
                 "bounds": "Bounds"}]),
        {"name": "SpecialUpgradeManager", "components": [
            {"type": "SpecialFoodUpgrade", "bounds": "Bounds", "specialUpgrade": special,
             "upgradeArray": upgrades, "currentUpgradeScore": 0}]},
        ability_bar("TNT Bar Back", "Bar", ABILITY_XS["tnt"]),
        ability_bar("Random Bar Back", "RandomBar", ABILITY_XS["random"]),
        ability_bar("Upgrade Bar Back", "UpgradeBar", ABILITY_XS["upgrade"]),
        ability_button("TNTButton", "icon_tnt", ABILITY_XS["tnt"], "BombManager",
                       "Bomb_Controller"),
        ability_button("RandomButton", "icon_random", ABILITY_XS["random"], "RandomAbility",
                       "RandomAbility"),
        ability_button("UpgradeButton", "icon_upgrade", ABILITY_XS["upgrade"],
                       "SpecialUpgradeManager", "SpecialFoodUpgrade"),
    ]

# Advertising. The game ids and ad unit ids are the ad service account's settings; these are
# the test-mode defaults. The banner and its two small buttons use the bottom strip the layout
# keeps free (y below 140); the end panel's two ad buttons sit over the panel's lower part.
ADS_GAME_IDS = {"_androidGameId": "grubtide-android-test", "_iOSGameId": "grubtide-ios-test"}
ADS_BANNER_Y = 70
ADS_WATCH_BUTTON_Y = 640
ADS_REWARDED_BUTTON_Y = 500


def ad_button(name, x, y, w, h, text, interactable=True, on_click=(), size=40,
              components=()):
    return {"name": name, "tag": "Button", "position": [x, y], "components": [
        {"type": "Image", "sprite": "button", "size": [w, h], "sliceBorder": 24},
        {"type": "Button", "interactable": interactable, "onClick": list(on_click)},
        *components],
        "children": [label(f"{name} Label", 0, 0, w - 20, h, text, size=size)]}


def attach(objects, parent_name, children):
    """Puts objects given in world positions under a top-level object of the scene, if there."""
    parent = next((o for o in objects if o["name"] == parent_name), None)
    if parent is None:
        return list(children)
    px, py = parent.get("position", [0, 0])[:2]
    for child in children:
        x, y = child["position"][:2]
        child["position"] = [x - px, y - py]
        parent.setdefault("children", []).append(child)
    return []


def ads_objects(objects, end_panel=None, resume_button=None):
    """The ad objects of a play scene, appended after the game manager (the interstitial reads
    GameManager.instance on load). With `end_panel` naming a top-level object of the scene, the
    watch-ad and rewarded buttons become its children; otherwise they are top-level objects."""
    ads = {"name": "Ads", "components": [
        {"type": "AdsInitializer", **ADS_GAME_IDS, "_testMode": True},
        {"type": "InterstitialAd", "_androidAdUnitId": "Interstitial_Android",
         "_iOsAdUnitId": "Interstitial_iOS", "resumeButton": resume_button},
        {"type": "BannerAd", "_loadBannerButton": "Show Banner Button",
         "_hideBannerButton": "Hide Banner Button", "_bannerPosition": "BottomCenter",
         "_androidAdUnitId": "Banner_Android", "_iOSAdUnitId": "Banner_iOS"}]}
    banner_controls = [
        ad_button("Show Banner Button", 45, ADS_BANNER_Y, 80, 100, "Ad", size=30,
                  on_click=[{"object": "Ads", "component": "BannerAd",
                             "method": "ShowBannerAd"}]),
        ad_button("Hide Banner Button", 1035, ADS_BANNER_Y, 80, 100, "×", interactable=False,
                  size=44),
    ]
    panel_buttons = [
        ad_button("Watch Ad Button", 540, ADS_WATCH_BUTTON_Y, 600, 110, "Watch an ad: +1 heart",
                  on_click=[{"object": "Watch Ad Button", "component": "WatchAdButton",
                             "method": "WatchAd"}],
                  components=[{"type": "WatchAdButton"}]),
        ad_button("Rewarded Ad Button", 540, ADS_REWARDED_BUTTON_Y, 600, 110,
                  "Watch a video: +1 heart", interactable=False,
                  components=[{"type": "RewardedAdsButton", "_showAdButton": "Rewarded Ad Button",
                               "_androidAdUnitId": "Rewarded_Android",
                               "_iOSAdUnitId": "Rewarded_iOS"}]),
    ]
    return [ads, *banner_controls, *attach(objects, end_panel, panel_buttons)]


def ads_menu_objects():
    """The menu's "Ads": starts the ad service; the interstitial is there because a game manager
    in hearts mode takes the "Ads" interstitial of the scene it loads in."""
    return [{"name": "Ads", "components": [
        {"type": "AdsInitializer", **ADS_GAME_IDS, "_testMode": True},
        {"type": "InterstitialAd", "_androidAdUnitId": "Interstitial_Android",
         "_iOsAdUnitId": "Interstitial_iOS"}]}]


def play_scene(scene, suffix):
    mid = (WALL_LEFT_X + WALL_RIGHT_X) / 2
    inner = WALL_RIGHT_X - WALL_LEFT_X - WALL_THICKNESS
    wall_h = CONTAINER_TOP - FLOOR_TOP + 40
    wall_y = FLOOR_TOP + wall_h / 2 - 40
    strip_x0 = 380
    strip = [{"name": f"Tier {t}", "position": [strip_x0 + (t - 1) * 80, TOP_BAR_Y],
              "components": [{"type": "Image", "sprite": f"food_{t}{suffix}", "size": [64, 64],
                              "raycastTarget": False}]} for t in range(1, 6)]
    objects = [
        {"name": "Main Camera", "position": [540, 960], "components": [{"type": "Camera"}]},
        {"name": "Background", "position": [540, 960], "components": [
            {"type": "SpriteRenderer", "sprite": "background", "size": [1080, 1920],
             "sortingOrder": -100}]},
        {"name": "Container", "position": [mid, (FLOOR_TOP + CONTAINER_TOP) / 2],
         "components": [{"type": "SpriteRenderer", "sprite": "container",
                         "size": [inner + 40, CONTAINER_TOP - FLOOR_TOP], "sortingOrder": -50}]},
        box("Floor", mid, FLOOR_TOP - 20, inner + 2 * WALL_THICKNESS, 40, layer="Ground",
            components=[{"type": "SpriteRenderer", "sprite": "wall",
                         "size": [inner + 2 * WALL_THICKNESS, 40], "sortingOrder": -40}]),
        box("Left Wall", WALL_LEFT_X, wall_y, WALL_THICKNESS, wall_h, layer="Walls",
            components=[{"type": "SpriteRenderer", "sprite": "wall",
                         "size": [WALL_THICKNESS, wall_h], "sortingOrder": -40}]),
        box("Right Wall", WALL_RIGHT_X, wall_y, WALL_THICKNESS, wall_h, layer="Walls",
            components=[{"type": "SpriteRenderer", "sprite": "wall",
                         "size": [WALL_THICKNESS, wall_h], "sortingOrder": -40}]),
        # Foods that spill over a wall land here, inside the lose boundary, and stay put.
        box("Outer Floor", 540, -200, 1600, 40, layer="Ground"),
        box("Container Top", mid, CONTAINER_TOP - 55, inner, 110, layer="Ignore Raycast",
            trigger=True, components=[{"type": "FoodDetection"}]),
        {"name": "Height Limit", "position": [mid, CONTAINER_TOP - 110], "components": [
            {"type": "SpriteRenderer", "sprite": "height_limit", "size": [inner, 20],
             "color": [1, 1, 1, 0], "sortingOrder": 40}]},
        {"name": "Capsule", "position": [540, DROPPER_Y], "components": [
            {"type": "FoodDrop", "listSize": 3, "smoothSpeed": 0.1,
             "dropObjects": [template_name(t, suffix) for t in range(1, 6)],
             "spawnFirst": "Spawn First", "spawnSecond": "Spawn Second",
             "spawnThird": "Spawn Third", "spawnSecondSprite": "Next Preview",
             "bounds": "Bounds"},
            {"type": "SpriteRenderer", "sprite": "circle", "size": [24, 24],
             "color": "#ffffffaa", "sortingOrder": 30}],
         "children": [{"name": "Spawn First", "position": [0, 0]}]},
        {"name": "Spawn Second", "position": [980, 1700]},
        {"name": "Spawn Third", "position": [980, 1600]},
        {"name": "Next Preview", "position": [980, 1700], "components": [
            {"type": "SpriteRenderer", "sprite": "", "size": [80, 80], "sortingOrder": 30}]},
        {"name": "Aim Line", "components": [
            {"type": "LineRenderer", "width": 6, "color": "#ffffff99", "dashLength": 24,
             "gapLength": 16, "sortingOrder": 5},
            {"type": "AimLine", "lineRenderer": "Aim Line", "dropPoint": "Capsule",
             "maxDistance": 1700, "collisionMask": [2, 5]}]},
        {"name": "ScoreHeading", "position": [150, TOP_BAR_Y], "components": [
            {"type": "Text", "text": "0", "size": [260, 90], "fontSize": 64,
             "color": "#4a2a12", "bold": True, "raycastTarget": False},
            {"type": "Score", "scoreText": "ScoreHeading"}]},
        {"name": "Tier Strip", "position": [strip_x0 + 160, TOP_BAR_Y], "components": [
            {"type": "Image", "sprite": "panel", "size": [420, 96], "color": "#ffffffcc",
             "sliceBorder": 24, "raycastTarget": False},
            {"type": "Hierarchy", "foods": [f"Tier {t}" for t in range(1, 6)],
             "foodDrop": "Capsule", "circle": "Ring"}]},
        *strip,
        {"name": "Ring", "position": [strip_x0, TOP_BAR_Y], "components": [
            {"type": "Image", "sprite": "ring", "size": [84, 84], "sortingOrder": 1,
             "raycastTarget": False}]},
        {"name": "AudioManager", "components": [
            {"type": "AudioSource"},
            {"type": "AudioManager", "audioSource": "AudioManager", "munch": "munch",
             "drop": "drop", "explosion": "explosion"}]},
        *ability_objects(suffix),
        {"name": "PauseBtn", "tag": "Button", "position": [1000, TOP_BAR_Y], "components": [
            {"type": "Image", "sprite": "icon_pause", "size": [100, 100]},
            {"type": "Button"},
            {"type": "PauseMenu"}]},
        box("Bounds", 540, -100, 1600, 400, layer="Ignore Raycast", trigger=True,
            components=[{"type": "Bounds"}]),
        {"name": "GameManager", "components": [{"type": "GameManager"}]},
    ]
    objects += ads_objects(objects)
    return {"format": 1, "scene": scene, "objects": objects}


def outputs():
    files = {}
    for scene, suffix in FAMILIES:
        for tier in range(1, TIERS + 1):
            files[f"templates/food/{template_name(tier, suffix)}.json"] = food_template(tier, suffix)
        files[f"scenes/{scene}.json"] = play_scene(scene, suffix)
    return {path: json.dumps(data, indent=1) + "\n" for path, data in files.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--check", action="store_true", help="only report stale files")
    args = parser.parse_args()
    stale = []
    for path, text in outputs().items():
        target = ROOT / path
        if target.exists() and target.read_text() == text:
            continue
        stale.append(path)
        if not args.check:
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_text(text)
    if args.check and stale:
        print("stale generated content (run tools/content/make_content.py):", *stale, sep="\n  ")
        return 1
    if not args.check:
        print(f"wrote {len(stale)} file(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
