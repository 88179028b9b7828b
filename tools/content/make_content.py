#!/usr/bin/env python3
"""Writes the game's generated content: the food templates of the three families and the three
play scenes, which share one layout and differ only in their template family.

Run it after changing the layout or the food tuning; it rewrites content/templates/food/, the
per-tier merge effects in content/templates/effects/,
content/scenes/TestScene*.json and content/scenes/MenuScene.json. `--check` only compares and
exits 1 when a file is stale (a test runs that, so the committed files never drift from this
script).

Game modes: the shipped content is free mode (continuing costs nothing, no hearts, no
interstitial). Hearts mode sets the game manager's `diableAd`: continuing spends a heart, the end
panel shows the hearts and the heart-priced continue button. To ship hearts mode set HEARTS_MODE
to True below and rerun; `--hearts-mode` writes hearts-mode content once without changing the
default (the staleness check then reports it, as a reminder that it is not what ships).
"""
import argparse
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2] / "content"
# Scenes only the tests load, relative to ROOT.
TEST_CONTENT = "../tests/game/content/scenes"

# Families: scene, suffix of the template names, mode.
FAMILIES = [("TestScene", ""), ("TestScene 1", "p"), ("TestScene 2", "b")]
TIERS = 11

# Feel: radii grow by about a fifth per tier, from tier 1 at a tenth of the container's 720 units
# to the top tier at nearly three quarters; heavy foods that barely bounce settle within a second.
# Sized so that games are short enough to play again: measured with tools/gamelength (README), a
# careless game (a drop every 100 frames at the centre) ends after about 120 drops and the bot's
# aimed play lasts about 8 minutes at the median, with six tiers in play within the first minute.
TOP_RADIUS = 260.0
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
# How deep "Container Top" reaches below the top: its bottom edge is the danger line, which
# glows while a food is above it.
CONTAINER_TOP_DEPTH = 110
DANGER_Y = CONTAINER_TOP - CONTAINER_TOP_DEPTH
# How fast the danger line's glow pulses (the warning's flash, both kinds): fast enough to show
# well within the lid's 1 s.
WARNING_FLASH = 0.6
DROPPER_Y = 1640
TOP_BAR_Y = 1840
# The next-food bubble, right of the dropper's reach, under the pause button.
NEXT_X = 990
NEXT_Y = 1650

# The most a screen shows: the field and what a tall or wide phone shows past it (the engine's
# letterbox lets the frame reach 60 units past each side and 480 above and below). Backdrops and
# full-screen panels cover all of it, so a phone from 9:16 to 9:21 shows no bars.
SCREEN_W = 1200
SCREEN_H = 2880
# The tablecloth's picture (the artgen's): from its scallops' tops, at 84 % of the field's
# height from the top, to the bottom of the most a screen shows.
CLOTH_H = 0.16 * 1920 + 30 + (SCREEN_H - 1920) / 2
BUNTING_H = 150

# A first game's hints: the hand in the upper box (empty until the first drop) and the size of
# their text; the chain of tiers that a tap on the tier strip shows, over the top of the box.
DROP_HINT_Y = 1120
HINT_SIZE = 40
CHAIN_Y = 1290

# What a finger and an eye need on a phone: every control a player can tap at least 44 CSS
# pixels square at 390 pixels wide (122 field units), every text at least 12 CSS pixels there and
# 11 on a 320-wide phone (38 units covers both). A test checks every screen.
MIN_TAP = 122
MIN_TEXT = 38

# Game mode of the shipped content (see the top of this file) and the hearts a run starts with.
HEARTS_MODE = False
START_HEARTS = 3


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
        # The body rolls; the face and number stay level so a 6 never reads as a 9.
        {"type": "SpriteRenderer", "sprite": f"food_{tier}{suffix}_body",
         "uprightSprite": f"food_{tier}{suffix}_face", "size": [2 * r, 2 * r],
         "sortingOrder": 10 + tier},
    ]
    if tier < TIERS:
        components.append({"type": "Food1Controller",
                           "blueprint": template_name(tier + 1, suffix),
                           "food_ScoreValue": merge_points(tier),
                           "animBlueprint": effect_name(tier + 1, suffix)})
    else:
        components.append({"type": "Food11Controller"})
    if tier <= 5:
        components.append({"type": "FoodHeightMarker", "flashInterval": WARNING_FLASH})
    return {"format": 1, "template": template_name(tier, suffix),
            "object": {"tag": f"Food{tier}", "layer": "Food", "components": components}}


def merge_points(tier):
    """What a merge of two tier-n foods scores."""
    return 10 * tier


def effect_name(tier, suffix):
    return f"Merge Effect {tier}{suffix}"


def merge_effect(tier, suffix):
    """Where two foods merge into `tier`: a burst in the new tier's colours, about twice its
    size, and the points floating up from it. It lives longer than the burst so the points can
    be read; the numbers stay level (text never turns)."""
    r = radius(tier)
    points = merge_points(tier - 1)
    size = round(3.0 * r + 60, 1)
    font = round(min(96.0, 40.0 + 0.25 * r), 1)
    return {"format": 1, "template": effect_name(tier, suffix), "object": {"components": [
        {"type": "Canvas", "worldSpace": True, "sortingOrder": 1},
        {"type": "Lifetime", "seconds": 0.9}],
        "children": [
            {"name": "Burst", "components": [
                {"type": "SpriteRenderer", "sprite": f"merge_effect_{tier}{suffix}",
                 "size": [size, size], "sortingOrder": 60},
                {"type": "AnimClip", "name": "burst", "kind": "pulse", "duration": 0.4,
                 "ease": "out", "from": 0.5, "to": 1.15},
                {"type": "AnimClip", "name": "burst", "kind": "fade", "duration": 0.45,
                 "ease": "in", "from": 1, "to": 0},
                {"type": "Animator", "playOnStart": "burst"}]},
            {"name": "Points", "components": [
                {"type": "Text", "text": f"+{points}", "size": [0, 0], "fontSize": font,
                 "color": "#4a2a12", "bold": True, "outlineWidth": 5,
                 "outlineColor": "#ffffff", "raycastTarget": False},
                {"type": "AnimClip", "name": "rise", "kind": "slide", "duration": 0.85,
                 "ease": "out", "offsetFrom": [0, 10], "offsetTo": [0, 150]},
                {"type": "AnimClip", "name": "rise", "kind": "fade", "delay": 0.45,
                 "duration": 0.4, "from": 1, "to": 0},
                {"type": "Animator", "playOnStart": "rise"}]}]}}


def backdrop_objects():
    """What lies behind everything, out to the screen's edges: the backdrop, the tablecloth
    along the bottom, and the bunting hung from the screen's top edge, however tall the phone."""
    cloth_top = 0.16 * 1920 + 30
    return [
        {"name": "Background", "position": [540, 960], "components": [
            {"type": "SpriteRenderer", "sprite": "background", "size": [SCREEN_W, SCREEN_H],
             "sortingOrder": -100}]},
        {"name": "Tablecloth", "position": [540, round(cloth_top - CLOTH_H / 2, 1)],
         "components": [
            {"type": "SpriteRenderer", "sprite": "tablecloth", "size": [SCREEN_W, CLOTH_H],
             "sortingOrder": -99}]},
        {"name": "Bunting", "position": [540, 1920 - BUNTING_H / 2], "components": [
            {"type": "SpriteRenderer", "sprite": "bunting", "size": [SCREEN_W, BUNTING_H],
             "sortingOrder": -99, "screenEdge": "top"}]},
    ]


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


# What each ability does, shown on its first press in a run. The bomb and the special item join
# the queue behind the food on the dropper, so they say so.
ABILITY_TIPS = {
    "TNTButton": "Bomb: it comes after the food you hold. Drop it on the pile to blast up to "
                 "four foods.",
    "RandomButton": "Shuffle: clears up to four random foods at once.",
    "UpgradeButton": "Upgrade: it comes after the food you hold. The first food it lands on goes "
                     "up a tier.",
}
# Under the ability bars, where no food ever is (the box and the drop path stay clear), in two
# lines at a size a phone reads.
ABILITY_TIP_Y = 84
ABILITY_TIP_SIZE = 38


def ability_button(name, icon, x, holder, component, bar):
    """A button tagged "Button" (a tap on it never drops): a plate with the ability's icon,
    greyed while its bar fills; once full, a glow behind the plate and a pulse."""
    return {"name": name, "tag": "Button", "position": [x, ABILITY_BUTTON_Y], "components": [
        # The glow: the button's own picture, drawn first; AbilityButtonLook shows it when ready.
        {"type": "Image", "sprite": "ability_glow", "size": [164, 164], "color": [1, 1, 1, 0]},
        {"type": "Button", "targetImage": f"{name} Plate", "onClick": [
            {"object": holder, "component": component, "method": "OnSliderFull"}]},
        {"type": "AnimClip", "name": "ready", "kind": "pulse", "duration": 0.8, "loop": True,
         "pingPong": True, "ease": "inOut", "from": 1, "to": 1.15},
        {"type": "Animator", "parameters": ["BarFull"], "whenTrue": ["ready"],
         "whenFalse": [""]},
        {"type": "AbilityButtonLook", "bar": bar, "icon": f"{name} Icon",
         "glow": name, "readySprite": icon, "chargingSprite": f"{icon}_grey",
         "ability": component, "waitBadge": f"{name} Wait",
         "tip": "Ability Tip", "tipBox": "Ability Tip Box", "tipText": ABILITY_TIPS[name]}],
        "children": [
            ui(f"{name} Plate", 0, 0, {"type": "Image", "sprite": "ability_plate",
                                       "size": [118, 118], "raycastTarget": False}),
            ui(f"{name} Icon", 0, 2, {"type": "Image", "sprite": f"{icon}_grey",
                                      "size": [84, 84], "raycastTarget": False}),
            # While another ability's item waits next in the queue, a press spends nothing.
            ui(f"{name} Wait", 0, -50,
               {"type": "Image", "sprite": "panel", "size": [128, 54], "sliceBorder": 20,
                "color": "#4a2a12e6", "raycastTarget": False},
               children=[ui(f"{name} Wait Text", 0, 1, text("Wait", 120, 46, size=34,
                                                             color="#ffffff"))],
               active=False)]}


def ability_tip():
    """What an ability's first press shows, on a dark pill under the ability bars."""
    return ui("Ability Tip Box", 540, ABILITY_TIP_Y,
              {"type": "Canvas", "sortingOrder": 5},  # over merge points floating by
              {"type": "Image", "sprite": "panel", "size": [1040, 124], "sliceBorder": 28,
               "color": "#4a2a12f0", "raycastTarget": False},
              children=[ui("Ability Tip", 0, 0, text("", 1000, 112, size=ABILITY_TIP_SIZE,
                                                     color="#ffffff", wrap=True))],
              active=False)


def hearts_row(name, x, y):
    """The player's hearts, a heart and its count, shown only in hearts mode."""
    return ui(name, x, y, children=[
        ui(f"{name} Icon", 0, 0, {"type": "Image", "sprite": "heart", "size": [64, 64],
                                  "raycastTarget": False}),
        ui(f"{name} Label", 87, 0, text(str(START_HEARTS), 100, 64, size=46, align="MiddleLeft"),
           {"type": "HeartsLabel", "heartsModeOnly": name})])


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
                       "Bomb_Controller", "Bar"),
        ability_button("RandomButton", "icon_random", ABILITY_XS["random"], "RandomAbility",
                       "RandomAbility", "RandomBar"),
        ability_button("UpgradeButton", "icon_upgrade", ABILITY_XS["upgrade"],
                       "SpecialUpgradeManager", "SpecialFoodUpgrade", "UpgradeBar"),
        ability_tip(),
    ]

# Advertising. The game ids and ad unit ids are the ad service account's settings; these are
# the test-mode defaults. The banner uses the bottom strip the play layout keeps free (y below
# 140); its show and hide buttons are test controls on the menu's test panel.
ADS_GAME_IDS = {"_androidGameId": "grubtide-android-test", "_iOSGameId": "grubtide-ios-test"}


def ad_panel_buttons(y, xs, w):
    """The end panel's two watch-for-a-heart choices, one per ad kind, at positions local to the
    panel: the interstitial (a short ad, paid once per run) and the rewarded video (paid when
    watched to the end)."""
    watch_x, rewarded_x = xs
    return [
        button("Watch Ad Button", watch_x, y, "Short ad", [
            {"object": "Watch Ad Button", "component": "WatchAdButton", "method": "WatchAd"}],
               w=w, h=MIN_TAP, icon="icon_ad", size=MIN_TEXT,
               components_after=[{"type": "WatchAdButton"}]),
        button("Rewarded Ad Button", rewarded_x, y, "Video", [], w=w, h=MIN_TAP,
               icon="icon_video", size=MIN_TEXT, interactable=False,
               components_after=[{"type": "RewardedAdsButton",
                                  "_showAdButton": "Rewarded Ad Button",
                                  "_androidAdUnitId": "Rewarded_Android",
                                  "_iOSAdUnitId": "Rewarded_iOS"}]),
    ]


def ads_objects(resume_button=None):
    """The ad objects of a play scene, appended after the game manager (the interstitial reads
    GameManager.instance on load). The watch-ad and rewarded buttons sit on the end panel."""
    return [{"name": "Ads", "components": [
        {"type": "AdsInitializer", **ADS_GAME_IDS, "_testMode": True},
        {"type": "InterstitialAd", "_androidAdUnitId": "Interstitial_Android",
         "_iOsAdUnitId": "Interstitial_iOS", "resumeButton": resume_button}]}]


def ads_menu_objects():
    """The menu's "Ads": starts the ad service and holds the banner, whose buttons are on the
    test panel; the interstitial is there because a game manager in hearts mode takes the "Ads"
    interstitial of the scene it loads in."""
    return [{"name": "Ads", "components": [
        {"type": "AdsInitializer", **ADS_GAME_IDS, "_testMode": True},
        {"type": "InterstitialAd", "_androidAdUnitId": "Interstitial_Android",
         "_iOsAdUnitId": "Interstitial_iOS"},
        {"type": "BannerAd", "_loadBannerButton": "Show Banner Button",
         "_hideBannerButton": "Hide Banner Button", "_bannerPosition": "BottomCenter",
         "_androidAdUnitId": "Banner_Android", "_iOSAdUnitId": "Banner_iOS"}]}]


def inner_span():
    """World x of the container's inner faces, left and right."""
    return WALL_LEFT_X + WALL_THICKNESS / 2, WALL_RIGHT_X - WALL_THICKNESS / 2


# The wall tops shed foods: each carries a round cap that turns slowly, its top moving into the
# container, so nothing rests on a wall, not even a food dropped dead over its middle.
WALL_CAP_TURN = 180  # degrees per second
# The gap the dropper keeps between the held food and a wall's inner face, which the cap's round
# end reaches: a food held touching it brushes the turning cap on its way down and is thrown.
DROP_CLEARANCE = 4


def wall(name, x, y, h):
    """A container wall; its round end is drawn by the sprite and felt through its cap."""
    return box(name, x, y, WALL_THICKNESS, h, layer="Walls", components=[
        {"type": "SpriteRenderer", "sprite": "wall", "size": [WALL_THICKNESS, h],
         "sortingOrder": -40}])


def wall_cap(name, x, inward):
    """The turning cap on a wall's top; inward is +1 for the left wall, -1 for the right."""
    return {"name": name, "position": [x, CONTAINER_TOP], "layer": "Walls", "components": [
        {"type": "Rigidbody2D", "bodyType": "Kinematic", "angularVelocity": -inward * WALL_CAP_TURN},
        {"type": "CircleCollider2D", "radius": WALL_THICKNESS / 2, "friction": 1.0}]}


def chain_card(suffix):
    """The whole chain of the mode's tiers, over the top of the box, shown and hidden by a tap on
    the tier strip (or on the card itself)."""
    return ui("Chain Card", 540, CHAIN_Y,
              {"type": "Canvas", "sortingOrder": 6},
              {"type": "Image", "sprite": "panel", "size": [860, 380], "sliceBorder": 24,
               "color": "#fff6e0f5"},
              {"type": "Button", "onClick": [call("Chain Card", "TierChain", "Hide")]},
              {"type": "TierChain", "foodDrop": "Capsule", "bounds": "Bounds"},
              children=[tier_chart(suffix, -40, prefix="Chain ")], tag="Button", active=False)


def hint_pill(name, x, y, w, h, caption):
    """A hint's caption: white text on a dark pill, taking no taps."""
    return ui(name, x, y,
              {"type": "Image", "sprite": "panel", "size": [w, h], "sliceBorder": 28,
               "color": "#4a2a12f0", "raycastTarget": False},
              children=[ui(f"{name} Text", 0, 0, text(caption, w - 40, h - 12, size=HINT_SIZE,
                                                      color="#ffffff", wrap=True))])


def hint_objects():
    """A first game's hints: the hand over the empty box until the first drop, and the merge
    line under the ability bars at the first merge. They take no taps."""
    hand = ui("Drop Hint Hand", 0, 70,
              {"type": "Image", "sprite": "icon_hand", "size": [150, 150],
               "raycastTarget": False},
              {"type": "AnimClip", "name": "drag", "kind": "slide", "duration": 1.2, "loop": True,
               "pingPong": True, "ease": "inOut", "offsetFrom": [-170, 0],
               "offsetTo": [170, 0]},
              {"type": "Animator", "playOnStart": "drag"})
    return [
        {"name": "Hints", "components": [
            {"type": "FirstGameHints", "dropHint": "Drop Hint", "mergeHint": "Merge Hint",
             "foodDrop": "Capsule", "score": "ScoreHeading", "mergeSeconds": 4}]},
        ui("Drop Hint", 540, DROP_HINT_Y, {"type": "Canvas", "sortingOrder": 4},
           children=[hand, hint_pill("Drop Hint Caption", 0, -80, 640, 84,
                                     "Drag to aim, lift to drop")], active=False),
        ui("Merge Hint", 540, ABILITY_TIP_Y, {"type": "Canvas", "sortingOrder": 6},
           children=[hint_pill("Merge Hint Line", 0, 0, 1040, 124,
                               "Two of a kind merge into the next one up!")], active=False),
    ]


def cooling_line(name, color, order):
    """One of the two lines of the dropper's cooling ring, drawn in the dropper's own space,
    behind the held food (sorting 11 and up)."""
    return {"name": name, "position": [0, 0], "components": [
        {"type": "LineRenderer", "width": 7, "color": color, "useWorldSpace": False,
         "sortingOrder": order}]}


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
        *manager_objects(in_menu=False),
        {"name": "Main Camera", "position": [540, 960], "components": [{"type": "Camera"}]},
        *backdrop_objects(),
        {"name": "Container", "position": [mid, (FLOOR_TOP + CONTAINER_TOP) / 2],
         "components": [{"type": "SpriteRenderer", "sprite": "container",
                         "size": [inner + 40, CONTAINER_TOP - FLOOR_TOP], "sortingOrder": -50}]},
        box("Floor", mid, FLOOR_TOP - 20, inner + 2 * WALL_THICKNESS, 40, layer="Ground",
            components=[{"type": "SpriteRenderer", "sprite": "wall",
                         "size": [inner + 2 * WALL_THICKNESS, 40], "sortingOrder": -40}]),
        wall("Left Wall", WALL_LEFT_X, wall_y, wall_h),
        wall("Right Wall", WALL_RIGHT_X, wall_y, wall_h),
        wall_cap("Left Wall Cap", WALL_LEFT_X, 1),
        wall_cap("Right Wall Cap", WALL_RIGHT_X, -1),
        # Foods that spill over a wall land here, inside the lose boundary, and stay put.
        box("Outer Floor", 540, -200, 1600, 40, layer="Ground"),
        box("Container Top", mid, CONTAINER_TOP - CONTAINER_TOP_DEPTH / 2, inner,
            CONTAINER_TOP_DEPTH, layer="Ignore Raycast", trigger=True,
            components=[{"type": "FoodDetection", "flashInterval": WARNING_FLASH}]),
        # The danger line's glow, on the line (the warning flashes its alpha).
        {"name": "Height Limit", "position": [mid, DANGER_Y], "components": [
            {"type": "SpriteRenderer", "sprite": "height_limit", "size": [inner + 20, 120],
             "color": [1, 1, 1, 0], "sortingOrder": 8}]},
        {"name": "Capsule", "position": [540, DROPPER_Y], "components": [
            # The held food sits under the finger in every step (1: the whole way), so a quick
            # tap drops where it touched, as a phone player expects.
            {"type": "FoodDrop", "listSize": 3, "smoothSpeed": 1.0,
             "dropObjects": [template_name(t, suffix) for t in range(1, 6)],
             "spawnFirst": "Spawn First", "spawnSecond": "Spawn Second",
             "spawnThird": "Spawn Third", "spawnSecondSprite": "Next Preview",
             "bounds": "Bounds"},
            # A finger past a wall still drops into the container, and a drop at the limit
            # falls straight past the turning cap instead of brushing it.
            {"type": "DropperLimits", "left": inner_span()[0], "right": inner_span()[1],
             "clearance": DROP_CLEARANCE, "foodDrop": "Capsule"},
            # The drop point's dot sits behind the held food, never over its face.
            {"type": "SpriteRenderer", "sprite": "circle", "size": [24, 24],
             "color": "#ffffffaa", "sortingOrder": 5},
            # While a release would not drop, the held food is dimmed and, during the cooling
            # after a drop, a ring under it fills over the time left.
            {"type": "DropReadyLook", "foodDrop": "Capsule", "ring": "Cooling Ring",
             "track": "Cooling Track", "dimmed": 0.5, "ringGap": 9}],
         "children": [
             {"name": "Spawn First", "position": [0, 0]},
             cooling_line("Cooling Track", "#ffffffb3", 6),
             cooling_line("Cooling Ring", "#4a2a12d9", 7)]},
        {"name": "Spawn Second", "position": [NEXT_X, NEXT_Y]},
        {"name": "Spawn Third", "position": [NEXT_X, NEXT_Y - 100]},
        # What comes after the held food, in a labelled bubble (the drop controller hands it
        # the picture of queue entry 1).
        {"name": "Next Bubble", "position": [NEXT_X, NEXT_Y], "components": [
            {"type": "SpriteRenderer", "sprite": "next_bubble", "size": [128, 128],
             "sortingOrder": 28}]},
        {"name": "Next Preview", "position": [NEXT_X, NEXT_Y], "components": [
            {"type": "SpriteRenderer", "sprite": "", "size": [86, 86], "sortingOrder": 30}]},
        label("Next Caption", NEXT_X, NEXT_Y + 86, 160, 50, "Next", size=MIN_TEXT),
        {"name": "Aim Line", "components": [
            {"type": "LineRenderer", "width": 6, "color": "#ffffff99", "dashLength": 24,
             "gapLength": 16, "sortingOrder": 5},
            {"type": "AimLine", "lineRenderer": "Aim Line", "dropPoint": "Capsule",
             "maxDistance": 1700, "collisionMask": [2, 5]}]},
        {"name": "ScoreHeading", "position": [150, TOP_BAR_Y], "components": [
            {"type": "Text", "text": "0", "size": [260, 90], "fontSize": 64,
             "color": "#4a2a12", "bold": True, "raycastTarget": False},
            {"type": "Score", "scoreText": "ScoreHeading"}]},
        # One tap on the strip shows the whole chain, to tier 11; its "...11" says there is more.
        {"name": "Tier Strip", "tag": "Button", "position": [strip_x0 + 200, TOP_BAR_Y],
         "components": [
            {"type": "Image", "sprite": "panel", "size": [500, MIN_TAP], "color": "#ffffffcc",
             "sliceBorder": 24},
            {"type": "Button", "onClick": [call("Chain Card", "TierChain", "Toggle")]},
            {"type": "Hierarchy", "foods": [f"Tier {t}" for t in range(1, 6)],
             "foodDrop": "Capsule", "circle": "Ring"}]},
        *strip,
        label("Tier Strip More", strip_x0 + 5 * 80 - 8, TOP_BAR_Y, 84, 60, "\u202611",
              size=MIN_TEXT),
        chain_card(suffix),
        {"name": "Ring", "position": [strip_x0, TOP_BAR_Y], "components": [
            {"type": "Image", "sprite": "ring", "size": [84, 84], "sortingOrder": 1,
             "raycastTarget": False}]},
        {"name": "AudioManager", "components": [
            {"type": "AudioSource"},
            {"type": "AudioManager", "audioSource": "AudioManager", "munch": "munch",
             "drop": "drop", "explosion": "explosion", "muteBtn": "Sound Button"}]},
        *ability_objects(suffix),
        *hint_objects(),
        {"name": "PauseBtn", "tag": "Button", "position": [1000, TOP_BAR_Y], "components": [
            {"type": "Image", "sprite": "icon_pause", "size": [MIN_TAP, MIN_TAP]},
            {"type": "Button", "onClick": [call("PauseBtn", "PauseMenu", "PauseGame")]},
            {"type": "PauseMenu", "panel": "Pause Panel", "bounds": "Bounds",
             "foodDrop": "Capsule", "animator": "Pause Panel", "speech": "Tannie Speech"},
            {"type": "PauseMenuDisabler"}]},
        box("Bounds", 540, -100, 1600, 400, layer="Ignore Raycast", trigger=True,
            components=[{"type": "Bounds", "panel": "Lose Panel",
                         "scoreTextPanel": "Lose High Score", "newHighScore": "New High Score",
                         "newIngameHighScore": "Ingame High Score",
                         "resumeButton": "Lose Resume Button", "foodDrop": "Capsule",
                         "watchAdButton": "Watch Ad Button",
                         "continueButton": "Lose Continue Button"}]),
        *loss_objects(suffix),
    ]
    objects += ads_objects(resume_button="Lose Resume Button")
    objects += comfort_objects(in_play=True)
    return {"format": 1, "scene": scene, "objects": objects}


# ----- loss, flow and menu objects -----------------------------------------------------------

TEXT_DARK = "#4a2a12"
TEXT_GOLD = "#985500"  # a deep amber: 4.8:1 on the menu background, under a gold rim
SPEECHES = [
    "Ag shame, don't stop now, my skat!",
    "Have a rusk and a cup of tea, then back to it.",
    "Eish, that pile is getting high, hey?",
    "Slowly, slowly. A good braai takes patience.",
    "Tannie always said: never waste good food.",
    "Two the same make one better. Easy!",
]


def call(obj, component, method):
    return {"object": obj, "component": component, "method": method}


def fits(min_size):
    """For a one-line label whose text comes at run time (a name, a message): too wide for its
    rectangle, it draws smaller, down to min_size, then is cut with an ellipsis, so it never
    runs over what lies beside it."""
    return {"bestFit": True, "minFontSize": min_size}


def text(value, w, h, size=48, color=TEXT_DARK, bold=True, align="MiddleCenter", **extra):
    t = {"type": "Text", "text": value, "size": [w, h], "fontSize": size, "color": color,
         "bold": bold, "alignment": align, "raycastTarget": False}
    t.update(extra)
    return t


def ui(name, x, y, *components, children=(), **extra):
    """A control object; x, y are local to its parent."""
    o = {"name": name, "position": [x, y], "components": list(components)}
    if children:
        o["children"] = list(children)
    o.update(extra)
    return o


# Button faces: the white "button" picture tinted per role. Captions keep a 4.5:1 contrast
# with their face: white on the dark green of the main action, dark brown on the light face.
BUTTON_MAIN = "#237a35"
BUTTON_PLAIN = "#ffffff"
BUTTON_TEXT = {BUTTON_MAIN: "#ffffff", BUTTON_PLAIN: TEXT_DARK}


def button(name, x, y, caption, on_click, w=420, h=130, icon=None, face=BUTTON_PLAIN, size=46,
           interactable=True, components_after=(), icon_size=72, fit_size=None, **extra):
    """A wide button: tagged "Button" so a tap on it never drops a food. The caption sits right
    of the icon, never under it. A caption the game writes at run time gets fit_size: too wide,
    it draws smaller, down to that size, then is cut."""
    children = []
    left = -w / 2 + 24  # the caption area's left edge
    if icon:
        children.append(ui(f"{name} Icon", left + icon_size / 2, 0,
                           {"type": "Image", "sprite": icon, "size": [icon_size, icon_size],
                            "raycastTarget": False}))
        left += icon_size + 12
    right = w / 2 - 24
    colour = BUTTON_TEXT[face]
    outline = {"outlineWidth": 2, "outlineColor": "#12381a"} if face == BUTTON_MAIN else {}
    fit = fits(fit_size) if fit_size else {}
    children.append(ui(f"{name} Text", (left + right) / 2, 4,
                       text(caption, right - left, h - 20, size=size, color=colour, **outline,
                            **fit)))
    return ui(name, x, y,
              {"type": "Image", "sprite": "button", "size": [w, h], "sliceBorder": 40,
               "color": face},
              {"type": "Button", "interactable": interactable, "onClick": on_click},
              *components_after, children=children, tag="Button", **extra)


def mute_icon(button_name, follows):
    """Keeps a mute button's picture on the real state: "effects" or "volume"."""
    return {"type": "MuteIcon", "icon": f"{button_name} Icon", "follows": follows}


def round_button(name, x, y, icon, on_click, caption=None, size=MIN_TAP, components=()):
    children = [ui(f"{name} Icon", 0, 0, {"type": "Image", "sprite": icon,
                                          "size": [size * 0.6, size * 0.6],
                                          "raycastTarget": False})]
    if caption:
        children.append(ui(f"{name} Caption", 0, -size / 2 - 30,
                           text(caption, 260, 50, size=MIN_TEXT, bold=False)))
    return ui(name, x, y,
              {"type": "Image", "sprite": "button_round", "size": [size, size]},
              {"type": "Button", "onClick": on_click}, *components,
              children=children, tag="Button")


def modal(name, sorting, card, children, components=(), active=True):
    """A full-screen panel: a dimmed backdrop that takes every tap (tagged "Button", so taps
    never drop a food) under a card. Its canvas draws it above the play field's controls, the
    pause button included, so nothing behind it can be pressed."""
    card_h, card_y = card
    card = ui(f"{name} Card", 0, card_y,
              {"type": "Image", "sprite": "panel", "size": [860, card_h], "sliceBorder": 24,
               "raycastTarget": False})
    return ui(name, 540, 960,
              {"type": "Canvas", "sortingOrder": sorting},
              {"type": "Image", "sprite": "", "size": [SCREEN_W, SCREEN_H],
               "color": "#2a160acc"},
              *components,
              children=[card, *children], tag="Button", active=active)


def manager_objects(in_menu):
    """The game manager first of all, so it has loaded before anything reaches for it; its
    enabler right behind it switches it on."""
    gm = {"type": "GameManager", "enabled": False, "hearts": START_HEARTS if HEARTS_MODE else 0,
          "livesTracker": 1, "diableAd": HEARTS_MODE}
    if in_menu:
        gm["loginAndSignUpPanel"] = "Login And SignUp Panel"
    else:
        gm["heartDisplay"] = "Hearts Label"
    return [
        {"name": "GameManager", "components": [gm]},
        {"name": "Manager Enabler", "components": [
            {"type": "MangerEnabler", "gameManager": "GameManager"}]},
        {"name": "FPS Limiter", "components": [{"type": "FPSLimiter", "target": 60}]},
    ]


# The end panel arrives in real time (time stands still behind it): the backdrop fades in and
# the card slides up only after the lose flash and shake have been seen.
END_PANEL_ARRIVE = [
    {"type": "AnimClip", "name": "Arrive", "kind": "fade", "delay": 0.35, "duration": 0.3,
     "from": 0, "to": 1, "unscaledTime": True},
    {"type": "Animator", "playOnEnable": "Arrive"},
]
END_CARD_ARRIVE = [
    {"type": "AnimClip", "name": "Arrive", "kind": "slide", "delay": 0.5, "duration": 0.5,
     "ease": "outBack", "offsetFrom": [0, -1500], "offsetTo": [0, 0], "unscaledTime": True},
    {"type": "Animator", "playOnEnable": "Arrive"},
]


def card(name, top, bottom, active=True):
    return ui(name, 0, (top + bottom) / 2,
              {"type": "Image", "sprite": "panel", "size": [860, top - bottom], "sliceBorder": 24,
               "raycastTarget": False}, active=active)


def end_panel():
    """The end panel, hidden until a game ends: the run's score large with the best below it,
    the continue that fits the game mode, retry and menu, and in hearts mode the hearts with one
    watch-for-a-heart choice per ad kind. EndPanelView picks the mode's controls each time the
    panel shows (HEARTS_MODE only sets what the file says before that)."""
    hearts = HEARTS_MODE
    top, free_bottom, hearts_bottom = 600, -215, -385
    row = -130   # retry and menu
    ads_y = -305  # the hearts and the two ad choices
    # What the verified boards rank, under either card (EndPanelView fills it, only for a game
    # whose runs go to a server; offline it stays empty and the panel looks as ever).
    notes = [("Lose Ranked Note", free_bottom - 60), ("Lose Ranked Note Hearts", hearts_bottom - 60)]
    hearts_only = ["Lose Card Hearts", "Lose Resume Button", "Heart Choices", notes[1][0]]
    free_only = ["Lose Card", "Lose Continue Button", notes[0][0]]
    best_row = 150
    content = ui("Lose Content", 0, 0, *END_CARD_ARRIVE, children=[
        card("Lose Card", top, free_bottom, active=not hearts),
        card("Lose Card Hearts", top, hearts_bottom, active=hearts),
        # The daily challenge's date; DailyLabel hides it in other runs.
        ui("Lose Daily Date", 0, 585, text("", 700, 46, size=MIN_TEXT, bold=False),
           {"type": "DailyLabel"}),
        ui("Lose Title", 0, 520, text("Out of room!", 760, 110, size=84,
                                      outlineWidth=2, outlineColor="#ffffff")),
        ui("Lose Score Caption", 0, 425, text("Score", 400, 50, size=38, bold=False)),
        ui("Lose Score", 0, 335, text("0", 700, 140, size=132)),
        ui("New Best Badge", 0, 232,
           {"type": "Image", "sprite": "badge", "size": [400, 84], "raycastTarget": False},
           {"type": "AnimClip", "name": "Cheer", "kind": "pulse", "duration": 0.9, "loop": True,
            "pingPong": True, "ease": "inOut", "from": 1, "to": 1.08, "unscaledTime": True},
           {"type": "Animator", "playOnEnable": "Cheer"},
           children=[ui("New Best Text", 0, 2, text("New best!", 290, 64, size=40))],
           active=False),
        # The best row: a caption slot (our "Best", or the boundary's "New High Score:" once a
        # record falls) right of centre's left, the stored best left-aligned after it.
        ui("Lose Best Caption", -222, best_row, text("Best", 420, 70, size=42, bold=False,
                                                     align="MiddleRight")),
        ui("New High Score", -222, best_row, text("", 420, 70, size=42, align="MiddleRight")),
        ui("Lose High Score", 212, best_row, text("-", 400, 80, size=60, align="MiddleLeft")),
        button("Lose Continue Button", 0, 20, "Continue", [call("Bounds", "Bounds", "Resume")],
               w=600, icon="icon_play", face=BUTTON_MAIN, active=not hearts),
        button("Lose Resume Button", 0, 20, "Continue  -1 \u2665",
               [call("Bounds", "Bounds", "Resume")], w=600, icon="icon_play", face=BUTTON_MAIN,
               active=hearts),
        button("Lose Retry Button", -195, row, "Retry",
               [call("Lose Panel", "RetryButton", "RestartGame")], w=360, icon="icon_retry"),
        button("Lose Exit Button", 195, row, "Menu",
               [call("Lose Panel", "RetryButton", "ExitGame")], w=360, icon="icon_home"),
        ui("Heart Choices", 0, ads_y, active=hearts, children=[
            ui("Hearts Row", -335, 0, children=[
                ui("Hearts Icon", -38, 0, {"type": "Image", "sprite": "heart", "size": [76, 76],
                                           "raycastTarget": False}),
                ui("Hearts Label", 44, 0,
                   text(str(START_HEARTS), 80, 80, size=56, align="MiddleLeft"),
                   {"type": "HeartsLabel"})]),
            ui("Heart Choices Caption", 82, 78,
               text("Watch for +1 \u2665", 640, 50, size=MIN_TEXT, bold=False)),
            *ad_panel_buttons(0, (-75, 240), 300)]),
        *[ui(name, 0, y, text("", 820, 96, size=MIN_TEXT, bold=False, wrap=True,
                              color="#fff6e0"),
             active=(name == notes[1][0]) == hearts) for name, y in notes],
    ])
    return ui("Lose Panel", 540, 960,
              {"type": "Canvas", "sortingOrder": 20},
              {"type": "Image", "sprite": "", "size": [SCREEN_W, SCREEN_H],
               "color": "#2a160acc"},
              {"type": "RetryButton", "foodDrop": "Capsule"},
              {"type": "EndPanelView", "heartsModeOnly": hearts_only, "freeModeOnly": free_only,
               "runScore": "Lose Score", "newHighScore": "New High Score",
               "best": "Lose High Score", "newBest": "New Best Badge",
               "bestCaption": "Lose Best Caption", "watchAd": "Watch Ad Button",
               "rankedNotes": [name for name, _ in notes]},
              *END_PANEL_ARRIVE,
              children=[content], tag="Button", active=False)


def pause_panel(suffix):
    """The pause panel: hidden on start; pausing slides it in, resuming slides it out of sight
    (the pause menu does not hide it). Its clips run on real time."""
    anim = [
        {"type": "Animator", "parameters": ["IsPaused"], "whenTrue": ["PanelIn"],
         "whenFalse": ["PanelOut"]},
        {"type": "AnimClip", "name": "PanelIn", "kind": "slide", "duration": 0.35,
         "ease": "outBack", "offsetFrom": [0, 500], "offsetTo": [0, 0], "unscaledTime": True},
        {"type": "AnimClip", "name": "PanelIn", "kind": "fade", "duration": 0.2, "from": 0,
         "to": 1, "unscaledTime": True},
        {"type": "AnimClip", "name": "PanelOut", "kind": "fade", "duration": 0.2, "from": 1,
         "to": 0, "unscaledTime": True},
        # Ends above the most a screen shows, so the resting panel's buttons can never be hit.
        {"type": "AnimClip", "name": "PanelOut", "kind": "slide", "duration": 0.25,
         "ease": "in", "offsetFrom": [0, 0], "offsetTo": [0, SCREEN_H + 500],
         "unscaledTime": True},
    ]
    return modal("Pause Panel", 10, (1400, 115), components=anim, children=[
        ui("Pause Title", 0, 725, text("Paused", 760, 110, size=84,
                                       outlineWidth=2, outlineColor="#ffffff")),
        settings_button("Pause Settings Button", 330, 725),
        ui("Speech Bubble", 0, 570,
           {"type": "Image", "sprite": "panel", "size": [700, 180], "color": "#fff6e0",
            "sliceBorder": 24, "raycastTarget": False}, children=[
               ui("Tannie Speech", 0, 0,
                  text("", 640, 160, size=MIN_TEXT, bold=False, wrap=True),
                  {"type": "TannieSpeech", "tannieSpeech": "Tannie Speech",
                   "speeches": SPEECHES})]),
        # Signs the line in the bubble's lower right, clear of the chart's caption below it.
        ui("Tannie Name", 180, 512, text("- Tannie", 300, 50, size=MIN_TEXT, bold=False,
                                         align="MiddleRight")),
        tier_chart(suffix, 300),
        button("Pause Resume Button", 0, 40, "Resume",
               [call("PauseBtn", "PauseMenu", "ResumeGame")], icon="icon_play", face=BUTTON_MAIN),
        # A restart wipes the run: it asks first.
        button("Pause Restart Button", 0, -110, "Restart",
               [call("Restart Confirm", "PanelToggle", "Show")], icon="icon_retry"),
        button("Pause Menu Button", 0, -260, "Menu",
               [call("PauseBtn", "PauseMenu", "MainScreen")], icon="icon_home"),
        round_button("Sound Button", -260, -430, "icon_sound", [], caption="Effects",
                     components=[mute_icon("Sound Button", "effects")]),
        round_button("Volume Button", 0, -430, "icon_sound", [], caption="All sound",
                     components=[{"type": "MuteAudio", "muteBtn": "Volume Button"},
                                 mute_icon("Volume Button", "volume")]),
        # Back to the game with a first game's hints showing again.
        round_button("How To Play Button", 260, -430, "icon_help",
                     [call("Hints", "FirstGameHints", "ShowAgain"),
                      call("PauseBtn", "PauseMenu", "ResumeGame")], caption="How to play"),
    ])


def restart_confirm():
    """Asked before the pause panel's restart wipes the run; in front of the pause panel."""
    panel = "Restart Confirm"
    return modal(panel, 25, (640, 0), active=False, components=[{"type": "PanelToggle"}],
                 children=[
        ui("Restart Confirm Title", 0, 220, text("Start again?", 760, 100, size=72,
                                                 outlineWidth=2, outlineColor="#ffffff")),
        ui("Restart Confirm Note", 0, 110, text("This game and its score will be lost.", 760, 70,
                                                size=40, bold=False)),
        button("Restart Confirm Button", 0, -20, "Restart",
               [call(panel, "PanelToggle", "Hide"), call("PauseBtn", "PauseMenu", "RestartGame")],
               w=560, icon="icon_retry"),
        button("Restart Cancel Button", 0, -180, "Keep playing", [call(panel, "PanelToggle",
                                                                       "Hide")],
               w=560, face=BUTTON_MAIN, icon="icon_play"),
    ])


def tier_chart(suffix, y, prefix=""):
    """Every tier of the family, smallest to biggest, in two rows: what merges into what. The
    prefix keeps the names of a second chart apart from the pause panel's."""
    def size(tier):
        return 50 + 6.4 * (tier - 1)
    rows = [range(1, 7), range(7, TIERS + 1)]
    gap = 14
    # The caption's line sits clear of "- Tannie" above it, whose right end it would touch.
    children = [ui(f"{prefix}Tier Chart Caption", 0, 110,
                   text("Two the same make the next one up", 760, 50, size=MIN_TEXT,
                        bold=False))]
    for row_index, tiers in enumerate(rows):
        width = sum(size(t) for t in tiers) + gap * (len(tiers) - 1)
        x = -width / 2
        row_y = 40 - row_index * 122
        for t in tiers:
            children.append(ui(f"{prefix}Chart Tier {t}", x + size(t) / 2, row_y,
                               {"type": "Image", "sprite": f"food_{t}{suffix}",
                                "size": [size(t), size(t)], "raycastTarget": False}))
            x += size(t) + gap
    return ui(f"{prefix}Tier Chart", 0, y, children=children)


def loss_objects(suffix):
    """What decides and shows the end of a game: the lid, the warning trigger, the in-game high
    score, the end panel and the pause panel."""
    mid = (WALL_LEFT_X + WALL_RIGHT_X) / 2
    inner = WALL_RIGHT_X - WALL_LEFT_X - WALL_THICKNESS
    lid_h = 100
    lid_y = CONTAINER_TOP + lid_h / 2
    return [
        # Dropped foods fall through in a tenth of a second; one resting here for 1 s (the stack
        # has reached the top) ends the game.
        box("Lid", mid, lid_y, inner, lid_h, layer="Ignore Raycast", trigger=True, components=[
            {"type": "SpriteRenderer", "sprite": "lid", "size": [inner, 24]},
            {"type": "OneWayColider", "animator": "Lid Line"}],
            # The one danger line: it glows (the "Height Limit" behind it) while a food is above
            # it, and flashes and shakes when the lid ends the game.
            children=[{"name": "Lid Line", "position": [0, DANGER_Y - lid_y], "components": [
                # Behind the foods, so one crossing it keeps its face.
                {"type": "SpriteRenderer", "sprite": "danger_line", "size": [inner, 26],
                 "sortingOrder": 9},
                {"type": "Animator", "parameters": ["Height Limit"], "whenTrue": ["Lose"],
                 "whenFalse": [""]},
                # Time stands still on the end panel, so the lose animation runs on real time;
                # it plays once, so a continued game's line is calm again.
                {"type": "AnimClip", "name": "Lose", "kind": "flash", "color": "#ff1a1a",
                 "from": 0, "to": 0.9, "duration": 0.9, "pingPong": True, "ease": "inOut",
                 "unscaledTime": True},
                {"type": "AnimClip", "name": "Lose", "kind": "shake", "amplitude": 14,
                 "duration": 0.7, "unscaledTime": True}]}]),
        # Foods not yet settled below the lid flash the height limit while they stay here.
        box("Height Warning", mid, lid_y, inner, lid_h, layer="Ignore Raycast", trigger=True,
            tag="HeightWarning"),
        ui("Ingame Best Caption", 75, 1760, text("BEST", 110, 50, size=MIN_TEXT, bold=False)),
        ui("Daily Label", 540, 1770, text("", 520, 50, size=MIN_TEXT, bold=False),
           {"type": "DailyLabel"}),
        ui("Ingame High Score", 215, 1760, text("0", 160, 50, size=MIN_TEXT, align="MiddleLeft")),
        # Under the best, clear of the held food (its reach starts at x 180).
        hearts_row("Play Hearts", 60, 1688),
        pause_panel(suffix),
        restart_confirm(),
        end_panel(),
    ]


def post_score_button(x, y):
    """The leaderboard's test button: posts 100 each time."""
    return account_button("Post Score Button", x, y, 400, 96, "Post 100", "Leaderboard",
                          "Leaderboard", "LeaderboardPost")


def test_panel():
    """Test controls the components need buttons for, kept out of a player's way: reached from
    the credits screen."""
    toggle = "Test Panel"
    return modal("Test Panel", 12, (680, 20), active=False, components=[{"type": "PanelToggle"}],
                 children=[
        ui("Test Title", 0, 270, text("Test tools", 700, 90, size=64)),
        ui("Test Note", 0, 195, text("For trying the services; players never need these.",
                                     720, 60, size=30, bold=False)),
        post_score_button(0, 90),
        button("Show Banner Button", -185, -40, "Show banner",
               [call("Ads", "BannerAd", "ShowBannerAd")], w=350, h=110, size=38),
        button("Hide Banner Button", 185, -40, "Hide banner", [], w=350, h=110, size=38,
               interactable=False),
        button("Close Test Button", 0, -210, "Close", [call(toggle, "PanelToggle", "Hide")],
               w=360)])


MODES = [("Endless Button", "Endless", "GameModeEndless", "mode_endless"),
         ("Pizza Button", "Pizza", "GameModePizza", "mode_pizza"),
         ("Braai Button", "Braai", "GameModeBraai", "mode_braai"),
         # Endless from the day's seed: the same game for everyone that UTC day.
         ("Daily Button", "Daily challenge", "GameModeDaily", "mode_endless")]
MODE_STEP = 135
LOCKED_MODES = [("Timer Button", "Timer", "GameModeTimer"),
                ("Obstacle Button", "Obstacle", "GameModeObstacle")]
LOCKED_FACE = "#d9d2ca"
LOCKED_TEXT = "#5e5148"  # 5.6:1 on the greyed face


def locked_mode_button(name, x, y, caption, on_click, w):
    """A mode that is not built yet: greyed, with a lock and "Coming soon". A tap still calls
    its operation, which logs and closes the panel."""
    b = button(name, x, y, caption, on_click, w=w, icon="icon_lock", size=44)
    b["components"][0]["color"] = LOCKED_FACE
    caption_obj = b["children"][-1]
    caption_obj["position"][1] = 22
    caption_obj["components"][0]["color"] = LOCKED_TEXT
    caption_obj["components"][0]["size"][1] = 60
    b["children"].append(ui(f"{name} Soon", caption_obj["position"][0], -28,
                            text("Coming soon", 300, 44, size=MIN_TEXT, bold=False,
                                 color=LOCKED_TEXT)))
    return b


def menu_scene():
    """Build index 0: the title, the play panel with the mode buttons (three with a picture of
    their family, the daily challenge, two locked for now), credits with the test panel behind it, and quit."""
    menu = "MainMenu"
    mode_buttons = [button(name, 0, 440 - i * MODE_STEP, caption,
                           [call(menu, "MainMenu", method)], w=600, icon=icon, face=BUTTON_PLAIN,
                           size=50, icon_size=104)
                    for i, (name, caption, method, icon) in enumerate(MODES)]
    mode_buttons += [locked_mode_button(name, 0, 440 - (len(MODES) + i) * MODE_STEP, caption,
                                        [call(menu, "MainMenu", method)], 600)
                     for i, (name, caption, method) in enumerate(LOCKED_MODES)]
    credits = ("Grubtide\n\nGame design, code and art:\nthe Grubtide team\n\n"
               "Font: DejaVu Sans\nPhysics: Box2D\nBuilt with SDL")
    objects = [
        *manager_objects(in_menu=True),
        *ads_menu_objects(),
        {"name": "MuteManager", "components": [{"type": "MuteManager"}]},
        {"name": "Main Camera", "position": [540, 960], "components": [{"type": "Camera"}]},
        *backdrop_objects(),
        {"name": menu, "components": [
            {"type": "MainMenu", "panel": "Play Panel", "creditsMenu": "Credits Panel"}]},
        # No taller than its letters: Continue, when shown, sits just below.
        ui("Title", 540, 1790, text("Grubtide", 700, 120, size=120, color=TEXT_GOLD,
                                    outlineWidth=6, outlineColor="#ffd45a")),
        ui("Subtitle", 540, 1690, text("drop, merge, feast", 900, 70, size=44, bold=False)),
        button("Play Button", 540, 1520, "Play", [call(menu, "MainMenu", "PlayGame")], w=560,
               h=140, icon="icon_play", face=BUTTON_MAIN, size=56),
        button("Credits Button", 330, 1375, "Credits", [call(menu, "MainMenu", "ShowCredits")],
               w=400),
        # Quitting is the desktop's; a browser tab has no app to close, and Credits spans both.
        button("Quit Button", 750, 1375, "Quit", [call(menu, "MainMenu", "QuitGame")], w=400,
               components_after=[{"type": "DesktopOnly", "widen": "Credits Button"}]),
        *account_menu_objects(),
        round_button("Menu Volume Button", 980, 1820, "icon_sound", [],
                     components=[{"type": "MuteAudio", "muteBtn": "Menu Volume Button"},
                                 mute_icon("Menu Volume Button", "volume")]),
        # Under the volume button, right of the tagline.
        hearts_row("Menu Hearts", 915, 1690),
        modal("Play Panel", 10, (1130, 75), active=False, children=[
            ui("Play Title", 0, 560, text("Pick a mode", 760, 110, size=72,
                                          outlineWidth=2, outlineColor="#ffffff")),
            *mode_buttons,
            button("Close Play Button", 0, -420, "Back", [call(menu, "MainMenu",
                                                               "HidePlayPanel")], w=360)]),
        modal("Credits Panel", 11, (1000, 40), active=False, children=[
            ui("Credits Text", 0, 160, text(credits, 720, 640, size=44, bold=False, wrap=True)),
            # Only with the developer tools on (--developer): never a player's.
            button("Test Tools Button", 0, -230, "Test tools",
                   [call(menu, "MainMenu", "CloseCredits"),
                    call("Test Panel", "PanelToggle", "Show")], w=360, h=MIN_TAP, size=MIN_TEXT,
                   components_after=[{"type": "DeveloperOnly"}]),
            button("Close Credits Button", 0, -370, "Close",
                   [call(menu, "MainMenu", "CloseCredits")], w=360)]),
        test_panel(),
        *comfort_objects(in_play=False),
    ]
    return {"format": 1, "scene": "MenuScene", "objects": objects}


def account_button(name, x, y, w, h, caption, target, component, method, size=44,
                   face=BUTTON_PLAIN, icon=None, fit_size=None):
    """A tappable button (tag "Button") in the menu's style whose click calls target's
    component method."""
    return button(name, x, y, caption, [call(target, component, method)], w=w, h=h, size=size,
                  face=face, icon=icon, icon_size=min(72, h - 24), fit_size=fit_size)


def with_fit(obj, min_size):
    """A label() object whose text comes at run time: see fits()."""
    obj["components"][0].update(fits(min_size))
    return obj


def with_components(obj, *components):
    obj["components"].extend(components)
    return obj


def input_field(name, x, y, placeholder, password=False, w=440, h=MIN_TAP, size=42):
    return {"name": name, "position": [x, y], "components": [
        {"type": "InputField", "size": [w, h], "fontSize": size, "placeholder": placeholder,
         "password": password, "characterLimit": 128, "sprite": "", "color": "#fffaf0",
         "textColor": "#4a2a12", "placeholderColor": "#806b5b"}]}


ERROR_RED = "#b3261e"
NOTE_GREEN = "#1f6b32"
FORM_W = 800
NOTE_H = 96  # two lines of a note


def field_note(name, y):
    """The lines under a field where its error shows: room for two, between two fields."""
    return ui(name, 0, y, text("", FORM_W, NOTE_H, size=MIN_TEXT, color=ERROR_RED, bold=False,
                               align="UpperLeft", wrap=True))


def button_note(name, top):
    """The lines under a form's button where its outcome shows (progress, success, an error that
    is not a field's): room for two lines below the button, from `top` down."""
    return ui(name, 0, top - NOTE_H / 2, text("", FORM_W, NOTE_H, size=MIN_TEXT, color=ERROR_RED,
                                              bold=False, align="UpperLeft", wrap=True))


def form(name, fields, button, active=True):
    """A column of input fields, each with its note below, then the form's button and its note:
    fields are (object, note, placeholder, password) from the top at y 525."""
    y = 525
    children = []
    for field, note, placeholder, password in fields:
        children.append(input_field(field, 0, y, placeholder, password=password, w=FORM_W))
        children.append(field_note(note, y - MIN_TAP / 2 - NOTE_H / 2 - 4))
        y -= MIN_TAP + NOTE_H + 12
    button_obj, note, caption, method = button
    children.append(account_button(button_obj, 0, y, 480, MIN_TAP, caption,
                                   "Login And SignUp Panel", "AccountPanel", method,
                                   face=BUTTON_MAIN))
    children.append(button_note(note, y - MIN_TAP / 2 - 6))
    return ui(name, 0, 0, children=children, active=active)


def connection_details():
    """The connection's own words (the game-service sign-in's steps), folded away behind a line
    of the account panel: for whoever wants to know, never in a player's way. Opened, a card
    over the forms; the line folds it again."""
    details = "Connection Details"
    return [
        account_button("Connection Details Button", 0, -625, FORM_W, MIN_TAP,
                       "Connection details", details, "PanelToggle", "Toggle", size=MIN_TEXT),
        ui(details, 0, 0, {"type": "Canvas", "sortingOrder": 14},
           {"type": "Image", "sprite": "panel", "size": [800, 1120], "color": "#fff6e0",
            "sliceBorder": 24},
           {"type": "PanelToggle"}, tag="Button", active=False, children=[
            ui("Connection Details Title", 0, 480, text("Connection details", 720, 80, size=52)),
            ui("Game Service Caption", 0, 390, text("Game service", 720, 56, size=MIN_TEXT,
                                                    align="MiddleLeft")),
            # The leaderboard's sign-in writes its steps here, as one run of text.
            ui("Game Service Line", 0, 180, text("", 720, 340, size=MIN_TEXT, bold=False,
                                                 align="UpperLeft", wrap=True)),
            ui("Connection Details Note", 0, -380,
               text("The game service signs in when the leaderboard opens.", 720, 110,
                    size=MIN_TEXT, bold=False, wrap=True)),
        ]),
    ]


def account_panel():
    """The account panel the menu's account button opens: while nobody is signed in, a tab each
    for the log-in and the sign-up form, every field with its error lines; while someone is,
    only who it is with "Log out". The connection details fold out at the bottom."""
    owner = "Login And SignUp Panel"

    def press(name, x, y, w, caption, method, h=MIN_TAP, face=BUTTON_PLAIN):
        return account_button(name, x, y, w, h, caption, owner, "AccountPanel", method,
                              face=face)

    login = form("Login Form", [
        ("Email Login Input", "Email Login Error", "E-mail", False),
        ("Password Login Input", "Password Login Error", "Password", True),
    ], ("Login Button", "Login Error", "Log in", "Login"))
    signup = form("SignUp Form", [
        ("Email Input", "Email Error", "E-mail", False),
        ("Username Input", "Username Error", "Player name", False),
        ("Password Input", "Password Error", "Password (8 or more characters)", True),
        ("CPassword Input", "CPassword Error", "Confirm password", True),
    ], ("SignUp Button", "SignUp Error", "Sign up", "SignUp"), active=False)
    tab_mark = {"type": "Image", "sprite": "white", "size": [360, 10], "color": TEXT_GOLD,
                "raycastTarget": False}
    signed_in = ui("Signed In View", 0, 0, active=False, children=[
        # A long name draws smaller, then is cut.
        with_fit(label("Display Name", 0, 650, 760, 90, "", size=56), MIN_TEXT),
        press("LogOut Button", 0, 490, 440, "Log out", "LogOut"),
        ui("Signed In Note", 0, 340, text("", FORM_W, NOTE_H, size=MIN_TEXT, color=NOTE_GREEN,
                                          bold=False, wrap=True)),
    ])
    signed_out = ui("Signed Out View", 0, 0, children=[
        press("Login Tab Button", -200, 675, 390, "Log in", "ShowLogin"),
        press("SignUp Tab Button", 200, 675, 390, "Sign up", "ShowSignUp"),
        ui("Login Tab Mark", -200, 622, tab_mark),
        ui("SignUp Tab Mark", 200, 622, tab_mark, active=False),
        login,
        signup,
    ])
    return modal("Account Panel", 12, (1860, 0), active=False, children=[
        ui("Account Title", 0, 850, text("Account", 760, 100, size=72,
                                         outlineWidth=2, outlineColor="#ffffff")),
        ui("Account Status", 0, 770, text("Not signed in", 760, 56, size=40, bold=False,
                                          **fits(MIN_TEXT))),
        signed_in,
        signed_out,
        *connection_details(),
        press("Close Account Button", 0, -800, 400, "Close", "Close"),
    ])


LEADERBOARD_ROWS = 10
MUTED = "#8a6a50"


ROW_STEP = 78
FIRST_ROW_Y = 400


def leaderboard_row(i):
    """Row i (1 is the best): rank, name and score in columns over the highlight that marks the
    player's own row."""
    name = f"Leaderboard Row {i}"
    return ui(name, 0, FIRST_ROW_Y - (i - 1) * ROW_STEP, children=[
        ui(f"{name} Mark", 0, 0, {"type": "Image", "sprite": "white", "size": [820, 74],
                                  "color": "#f6c24a88", "raycastTarget": False}, active=False),
        ui(f"{name} Rank", -345, 0, text("", 70, 66, size=MIN_TEXT, align="MiddleRight")),
        ui(f"{name} Name", -45, 0, text("", 500, 66, size=MIN_TEXT, bold=False,
                                        align="MiddleLeft", **fits(MIN_TEXT))),
        ui(f"{name} Score", 300, 0, text("", 180, 66, size=MIN_TEXT, align="MiddleRight")),
    ])


def leaderboard_fields():
    rows = range(1, LEADERBOARD_ROWS + 1)
    return {"type": "LeaderboardScreen", "panel": "Leaderboard Panel",
            "ranks": [f"Leaderboard Row {i} Rank" for i in rows],
            "names": [f"Leaderboard Row {i} Name" for i in rows],
            "scores": [f"Leaderboard Row {i} Score" for i in rows],
            "highlights": [f"Leaderboard Row {i} Mark" for i in rows],
            "message": "Leaderboard Message", "retryButton": "Leaderboard Retry Button",
            "signInText": "Game Service Status", "signInLine": "Game Service Line",
            "title": "Leaderboard Title", "ownLine": "Leaderboard Own Line",
            "runLine": "Leaderboard Run Line",
            "tabMarks": [f"Leaderboard Tab {name} Mark" for name, _ in LEADERBOARD_TABS]}


# The tabs: the boards of verified runs, then the game service's board of every mode, which
# nothing checks (LeaderboardScreen::kTabs has the same order).
LEADERBOARD_TABS = [("Endless", "ShowEndless"), ("Pizza", "ShowPizza"), ("Braai", "ShowBraai"),
                    ("Daily", "ShowDaily"), ("Unverified", "ShowLeaderboardUI")]


def leaderboard_tab(i, name, method):
    """Tab i: the first three in a row, the other two (wider, for "Unverified") under them,
    each a finger's size."""
    x, y, w = (-270 + i * 270, 720, 250) if i < 3 else (-200 + (i - 3) * 400, 585, 380)
    tab = account_button(f"Leaderboard Tab {name}", x, y, w, MIN_TAP, name, "Leaderboard",
                         "Leaderboard", method, size=MIN_TEXT)
    tab["children"].insert(0, ui(f"Leaderboard Tab {name} Mark", 0, -48,
                                 {"type": "Image", "sprite": "white", "size": [w - 50, 10],
                                  "color": "#c8871e", "raycastTarget": False}, active=False))
    return tab


def leaderboard_panel():
    """The leaderboard screen: a card above the dimmed menu with the title, the tabs, the column
    heads and rows, a message line with a retry while the scores cannot be had, the player's own
    best and their latest run, and a close button."""
    # The sign-in writes its steps here (several lines, never drawn); the account panel's
    # connection details show them on one line.
    sign_in = ui("Game Service Status", 0, 0, text("", 10, 10, size=20, enabled=False),
                 {"type": "Auth", "textBox": "Game Service Status"})
    heads_y = 480
    heads = [ui("Leaderboard Rank Head", -345, heads_y, text("#", 70, 50, size=MIN_TEXT,
                                                             bold=False, color=MUTED,
                                                             align="MiddleRight")),
             ui("Leaderboard Name Head", -45, heads_y, text("Player", 500, 50, size=MIN_TEXT,
                                                            bold=False, color=MUTED,
                                                            align="MiddleLeft")),
             ui("Leaderboard Score Head", 300, heads_y, text("Score", 180, 50, size=MIN_TEXT,
                                                             bold=False, color=MUTED,
                                                             align="MiddleRight"))]
    return modal("Leaderboard Panel", 13, (1860, 0), active=False, children=[
        ui("Leaderboard Title", 0, 850, text("Leaderboard", 760, 100, size=72,
                                             outlineWidth=2, outlineColor="#ffffff")),
        sign_in,
        *[leaderboard_tab(i, name, method) for i, (name, method) in enumerate(LEADERBOARD_TABS)],
        *heads,
        *[leaderboard_row(i) for i in range(1, LEADERBOARD_ROWS + 1)],
        ui("Leaderboard Message", 0, 150, text("", 800, 150, size=MIN_TEXT, bold=False,
                                               wrap=True)),
        account_button("Leaderboard Retry Button", 0, -30, 300, MIN_TAP, "Retry", "Leaderboard",
                       "Leaderboard", "Retry"),
        ui("Leaderboard Own Line", 0, -410, text("", 800, 56, size=MIN_TEXT)),
        # Three lines of the run's state (a refusal's reason can be long), clear of the button.
        ui("Leaderboard Run Line", 0, -545, text("", 800, 150, size=MIN_TEXT, bold=False,
                                                 wrap=True, color=MUTED)),
        account_button("Close Leaderboard Button", 0, -800, 400, MIN_TAP, "Close",
                       "Leaderboard Screen", "LeaderboardScreen", "Close"),
    ])


def account_menu_objects():
    """The menu's account objects: "Backend" with BackendInit, the account button with its
    panel (the login and sign-up forms and the "Display Name" label), and the leaderboard
    buttons and screen. Every account control calls the menu's AccountPanel, which passes it
    on to the BackendInit that survives scene loads."""
    panel_fields = {
        "type": "AccountPanel", "panel": "Account Panel", "caption": "Account Button Text",
        "status": "Account Status", "displayName": "Display Name",
        "logOutButton": "LogOut Button", "signedInView": "Signed In View",
        "signedOutView": "Signed Out View", "signedInNote": "Signed In Note",
        "loginForm": "Login Form", "signUpForm": "SignUp Form",
        "loginTab": "Login Tab Mark", "signUpTab": "SignUp Tab Mark",
        "loginEmailError": "Email Login Error", "loginPasswordError": "Password Login Error",
        "loginError": "Login Error", "signUpEmailError": "Email Error",
        "signUpUsernameError": "Username Error", "signUpPasswordError": "Password Error",
        "signUpConfirmError": "CPassword Error", "signUpError": "SignUp Error",
        "errorColor": ERROR_RED, "noteColor": NOTE_GREEN}
    # The game manager hides this whole object in hearts mode.
    accounts = ui("Login And SignUp Panel", 0, 0, panel_fields, children=[
        account_button("Account Button", 540, 1080, 820, MIN_TAP, "Log in / Sign up",
                       "Login And SignUp Panel", "AccountPanel", "Open", size=46,
                       fit_size=MIN_TEXT),
        account_panel(),
    ])
    screen = ui("Leaderboard Screen", 0, 0, leaderboard_fields(), children=[leaderboard_panel()])
    return [
        {"name": "Backend", "components": [{"type": "BackendInit"}]},
        accounts,
        {"name": "Leaderboard", "components": [{"type": "Leaderboard"}]},
        account_button("Leaderboard Button", 540, 1225, 820, MIN_TAP, "Leaderboard", "Leaderboard",
                       "Leaderboard", "OpenLeaderboard", size=46, icon="icon_leaderboard"),
        screen,
    ]


def account_test_scene():
    """A menu of only the account objects and a game manager, for the account tests while the
    real menu is built elsewhere; written under tests/, never shipped."""
    return {"format": 1, "scene": "MenuScene", "objects": [
        {"name": "Main Camera", "position": [540, 960], "components": [{"type": "Camera"}]},
        {"name": "GameManager", "components": [
            {"type": "GameManager", "loginAndSignUpPanel": "Login And SignUp Panel"}]},
        *account_menu_objects(), post_score_button(750, 1235)]}


# ----- keys and pads, and a game that waits for a player who left -------------------------------

# The buttons that close a panel or an overlay: Escape or pad B taps the first one a finger could
# reach (the test ad's close button is made by the ad view at run time).
BACK_BUTTONS = ["Settings Close Button", "Restart Cancel Button", "Pause Resume Button",
                "Close Play Button",
                "Close Credits Button",
                "Close Leaderboard Button", "Close Account Button", "Close Test Button",
                "Test Ad Close"]


def volume_slider(name, y, caption):
    """A caption and percentage over a slider: a track, its fill and a round handle."""
    w = 600
    # The captions clear the ring that keys and pads draw round the slider's control.
    return [
        ui(f"{name} Caption", -150, y + 90, text(caption, 400, 60, size=44, align="MiddleLeft")),
        ui(f"{name} Value", 250, y + 90, text("", 200, 60, size=44, align="MiddleRight")),
        ui(name, 0, y,
           {"type": "Image", "sprite": "bar_bg", "size": [w, 44], "raycastTarget": False},
           # Taller than the track, easy to catch with a finger; as wide as the track, so the
           # handle travels from one end of the fill to the other.
           {"type": "Slider", "size": [w, MIN_TAP], "step": 0.1, "fill": f"{name} Fill",
            "handle": f"{name} Handle"},
           children=[
               ui(f"{name} Fill", 0, 0,
                  {"type": "Image", "sprite": "bar_fill", "size": [w, 44],
                   "fillMethod": "Horizontal", "fillOrigin": 0, "raycastTarget": False}),
               ui(f"{name} Handle", w / 2, 0,
                  {"type": "Image", "sprite": "button_round", "size": [76, 76],
                   "raycastTarget": False})],
           tag="Button"),
    ]


def settings_panel():
    """The settings: music and effects volume, reduced motion, vibration, and what the mute
    buttons did.
    In front of the pause panel, which opens it in the play scenes."""
    return modal("Settings Panel", 30, (1040, 20), active=False, components=[
        {"type": "SettingsPanel", "music": "picnic", "musicSlider": "Music Slider",
         "effectsSlider": "Effects Slider", "musicValue": "Music Slider Value",
         "effectsValue": "Effects Slider Value",
         "motionLabel": "Settings Motion Button Text",
         "vibrationLabel": "Settings Vibration Button Text", "muteState": "Settings Mute State"}],
        children=[
            ui("Settings Title", 0, 440, text("Settings", 760, 110, size=84, outlineWidth=2,
                                              outlineColor="#ffffff")),
            *volume_slider("Music Slider", 230, "Music"),
            *volume_slider("Effects Slider", 30, "Effects"),
            ui("Settings Motion Caption", -150, -85,
               text("Reduce motion", 400, 60, size=44, align="MiddleLeft")),
            button("Settings Motion Button", 250, -85, "Off",
                   [call("Settings Panel", "SettingsPanel", "ToggleReduceMotion")], w=200,
                   h=MIN_TAP, size=44),
            ui("Settings Vibration Caption", -150, -215,
               text("Vibration", 400, 60, size=44, align="MiddleLeft")),
            button("Settings Vibration Button", 250, -215, "On",
                   [call("Settings Panel", "SettingsPanel", "ToggleVibration")], w=200,
                   h=MIN_TAP, size=44),
            ui("Settings Mute State", 0, -310, text("", 760, 60, size=MIN_TEXT, bold=False)),
            button("Settings Close Button", 0, -405, "Close",
                   [call("Settings Panel", "SettingsPanel", "Hide")], w=360),
        ])


def settings_button(name, x, y):
    return round_button(name, x, y, "icon_settings",
                        [call("Settings Panel", "SettingsPanel", "Show")])


def comfort_objects(in_play):
    """Keys and gamepads in every scene; in the play scenes the pause when the player leaves and
    the saved game, in the menu the button that continues it."""
    objects = [{"name": "Controls", "components": [
        {"type": "GameControls", "pauseButton": "PauseBtn",
         "abilityButtons": ["TNTButton", "RandomButton", "UpgradeButton"],
         "backButtons": BACK_BUTTONS,
         # The aiming finger sits in the middle of the container, where no control lies.
         "aimHeight": 1920 - (FLOOR_TOP + CONTAINER_TOP) / 2, "aimSpeed": 1100}]}]
    objects.append(settings_panel())
    if in_play:
        objects.append({"name": "Away Pause", "components": [{"type": "AwayPause"}]})
        # Last of the scene: it restores a continued game after every other start.
        objects.append({"name": "Run Save", "components": [{"type": "RunSave", "saveEvery": 3}]})
    else:
        # Shown only with a saved game, in the tagline's place just above Play.
        objects.append(button(
            "Continue Button", 540, 1665, "Continue", [call("Continue Button", "ContinueRun",
                                                            "Continue")],
            w=460, h=MIN_TAP, icon="icon_play", face=BUTTON_MAIN, size=44, icon_size=64,
            components_after=[{"type": "ContinueRun", "hides": "Subtitle"}]))
        objects.append(settings_button("Settings Button", 100, 1820))
    return objects


def outputs():
    files = {}
    for scene, suffix in FAMILIES:
        for tier in range(1, TIERS + 1):
            files[f"templates/food/{template_name(tier, suffix)}.json"] = food_template(tier, suffix)
            if tier > 1:
                files[f"templates/effects/{effect_name(tier, suffix)}.json"] = merge_effect(tier,
                                                                                            suffix)
        files[f"scenes/{scene}.json"] = play_scene(scene, suffix)
    files["scenes/MenuScene.json"] = menu_scene()
    files[f"{TEST_CONTENT}/MenuScene.json"] = account_test_scene()
    return {path: json.dumps(data, indent=1) + "\n" for path, data in files.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--check", action="store_true", help="only report stale files")
    parser.add_argument("--hearts-mode", action="store_true",
                        help="write hearts-mode content (the default is HEARTS_MODE)")
    args = parser.parse_args()
    global HEARTS_MODE
    HEARTS_MODE = HEARTS_MODE or args.hearts_mode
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
