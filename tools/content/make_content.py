#!/usr/bin/env python3
"""Writes the game's generated content: the food templates of the three families and the three
play scenes, which share one layout and differ only in their template family.

Run it after changing the layout or the food tuning; it rewrites content/templates/food/,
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


def ad_panel_buttons(watch_y, rewarded_y):
    """The end panel's watch-ad and rewarded buttons, at positions local to the panel."""
    return [
        ad_button("Watch Ad Button", 0, watch_y, 600, 110, "Watch an ad: +1 heart",
                  on_click=[{"object": "Watch Ad Button", "component": "WatchAdButton",
                             "method": "WatchAd"}],
                  components=[{"type": "WatchAdButton"}]),
        ad_button("Rewarded Ad Button", 0, rewarded_y, 600, 110,
                  "Watch a video: +1 heart", interactable=False,
                  components=[{"type": "RewardedAdsButton", "_showAdButton": "Rewarded Ad Button",
                               "_androidAdUnitId": "Rewarded_Android",
                               "_iOSAdUnitId": "Rewarded_iOS"}]),
    ]


def ads_objects(objects, resume_button=None):
    """The ad objects of a play scene, appended after the game manager (the interstitial reads
    GameManager.instance on load). The watch-ad and rewarded buttons sit on the end panel."""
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
    return [ads, *banner_controls]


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
        *manager_objects(in_menu=False),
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
             "drop": "drop", "explosion": "explosion", "muteBtn": "Sound Button"}]},
        *ability_objects(suffix),
        {"name": "PauseBtn", "tag": "Button", "position": [1000, TOP_BAR_Y], "components": [
            {"type": "Image", "sprite": "icon_pause", "size": [100, 100]},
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
    objects += ads_objects(objects, resume_button="Lose Resume Button")
    return {"format": 1, "scene": scene, "objects": objects}


# ----- loss, flow and menu objects -----------------------------------------------------------

TEXT_DARK = "#4a2a12"
TEXT_GOLD = "#e8a317"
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


def button(name, x, y, caption, on_click, w=420, h=130, icon=None, **extra):
    """A wide button: tagged "Button" so a tap on it never drops a food."""
    children = []
    if icon:
        children.append(ui(f"{name} Icon", -w / 2 + 70, 0,
                           {"type": "Image", "sprite": icon, "size": [72, 72],
                            "raycastTarget": False}))
    children.append(ui(f"{name} Text", 30 if icon else 0, 4,
                       text(caption, w - (120 if icon else 40), h - 20, size=46,
                            color="#ffffff", outlineWidth=3, outlineColor="#7a3b0c")))
    return ui(name, x, y,
              {"type": "Image", "sprite": "button", "size": [w, h], "sliceBorder": 40},
              {"type": "Button", "onClick": on_click},
              children=children, tag="Button", **extra)


def round_button(name, x, y, icon, on_click, caption=None, size=120, components=()):
    children = [ui(f"{name} Icon", 0, 0, {"type": "Image", "sprite": icon,
                                          "size": [size * 0.6, size * 0.6],
                                          "raycastTarget": False})]
    if caption:
        children.append(ui(f"{name} Caption", 0, -size / 2 - 30,
                           text(caption, 240, 50, size=30, bold=False)))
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
              {"type": "Image", "sprite": "", "size": [1080, 1920], "color": "#2a160acc"},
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


def end_panel():
    """The end panel, hidden until a game ends. Free mode continues through the plain continue
    button; hearts mode through the heart-priced one, which the lose boundary enables while
    hearts remain."""
    hearts = HEARTS_MODE
    rows = -200  # the retry and menu row
    watch_y, rewarded_y = rows - 140, rows - 270  # the ad buttons under it
    top = 560
    bottom = rewarded_y
    card = (top - bottom + 110, (top + bottom - 110) / 2)
    return modal("Lose Panel", 20, card, active=False, components=[
        {"type": "RetryButton", "foodDrop": "Capsule"}], children=[
        ui("Lose Title", 0, 480, text("Out of room!", 760, 110, size=84,
                                      outlineWidth=2, outlineColor="#ffffff")),
        ui("New High Score", 0, 370, text("", 760, 80, size=56, color=TEXT_GOLD,
                                          outlineWidth=3, outlineColor=TEXT_DARK)),
        ui("Lose Best Caption", 0, 290, text("Best", 400, 60, size=40, bold=False)),
        ui("Lose High Score", 0, 200, text("-", 600, 120, size=104)),
        ui("Hearts Row", 0, 80, active=hearts, children=[
            ui("Hearts Icon", -60, 0, {"type": "Image", "sprite": "heart", "size": [80, 80],
                                       "raycastTarget": False}),
            ui("Hearts Label", 50, 0, text(str(START_HEARTS), 120, 80, size=64,
                                           align="MiddleLeft"))]),
        button("Lose Continue Button", 0, -50, "Continue", [call("Bounds", "Bounds", "Resume")],
               icon="icon_play", active=not hearts),
        button("Lose Resume Button", 0, -50, "Continue  -1 \u2665",
               [call("Bounds", "Bounds", "Resume")], icon="icon_play", active=hearts),
        button("Lose Retry Button", -200, rows, "Retry",
               [call("Lose Panel", "RetryButton", "RestartGame")], w=360, icon="icon_retry"),
        button("Lose Exit Button", 200, rows, "Menu",
               [call("Lose Panel", "RetryButton", "ExitGame")], w=360, icon="icon_home"),
        *ad_panel_buttons(watch_y, rewarded_y),
    ])


def pause_panel():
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
        # Ends far above the screen, so the resting panel's buttons can never be hit.
        {"type": "AnimClip", "name": "PanelOut", "kind": "slide", "duration": 0.25,
         "ease": "in", "offsetFrom": [0, 0], "offsetTo": [0, 2400], "unscaledTime": True},
    ]
    return modal("Pause Panel", 10, (1260, 40), components=anim, children=[
        ui("Pause Title", 0, 560, text("Paused", 760, 110, size=84,
                                       outlineWidth=2, outlineColor="#ffffff")),
        ui("Speech Bubble", 0, 380,
           {"type": "Image", "sprite": "panel", "size": [700, 200], "color": "#fff6e0",
            "sliceBorder": 24, "raycastTarget": False}, children=[
               ui("Tannie Speech", 0, 0,
                  text("", 640, 180, size=38, bold=False, wrap=True),
                  {"type": "TannieSpeech", "tannieSpeech": "Tannie Speech",
                   "speeches": SPEECHES})]),
        ui("Tannie Name", 200, 250, text("- Tannie", 300, 50, size=32, bold=False,
                                         align="MiddleRight")),
        button("Pause Resume Button", 0, 120, "Resume",
               [call("PauseBtn", "PauseMenu", "ResumeGame")], icon="icon_play"),
        button("Pause Restart Button", 0, -40, "Restart",
               [call("PauseBtn", "PauseMenu", "RestartGame")], icon="icon_retry"),
        button("Pause Menu Button", 0, -200, "Menu",
               [call("PauseBtn", "PauseMenu", "MainScreen")], icon="icon_home"),
        round_button("Sound Button", -130, -390, "icon_sound", [], caption="Effects"),
        round_button("Volume Button", 130, -390, "icon_mute", [], caption="All sound",
                     components=[{"type": "MuteAudio", "muteBtn": "Volume Button"}]),
    ])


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
            children=[{"name": "Lid Line", "position": [0, -lid_h / 2], "components": [
                {"type": "SpriteRenderer", "sprite": "lid", "size": [inner + 40, 28],
                 "sortingOrder": 45},
                {"type": "Animator", "parameters": ["Height Limit"], "whenTrue": ["Lose"],
                 "whenFalse": [""]},
                # Time stands still on the end panel, so the lose animation runs on real time.
                {"type": "AnimClip", "name": "Lose", "kind": "flash", "color": "#ff3030",
                 "from": 0, "to": 0.9, "duration": 0.8, "loop": True, "pingPong": True,
                 "unscaledTime": True},
                {"type": "AnimClip", "name": "Lose", "kind": "shake", "amplitude": 10,
                 "duration": 0.6, "unscaledTime": True}]}]),
        # Foods not yet settled below the lid flash the height limit while they stay here.
        box("Height Warning", mid, lid_y, inner, lid_h, layer="Ignore Raycast", trigger=True,
            tag="HeightWarning"),
        ui("Ingame Best Caption", 70, 1760, text("BEST", 100, 44, size=30, bold=False)),
        ui("Ingame High Score", 200, 1760, text("0", 160, 50, size=38, align="MiddleLeft")),
        pause_panel(),
        end_panel(),
    ]


def menu_scene():
    """Build index 0: the title, the play panel with the five mode buttons (two of them only
    log for now), credits and quit."""
    menu = "MainMenu"
    modes = [("Endless Button", "Endless", "GameModeEndless"),
             ("Pizza Button", "Pizza", "GameModePizza"),
             ("Braai Button", "Braai", "GameModeBraai"),
             ("Timer Button", "Timer (soon)", "GameModeTimer"),
             ("Obstacle Button", "Obstacle (soon)", "GameModeObstacle")]
    mode_buttons = [button(name, 0, 430 - i * 160, caption, [call(menu, "MainMenu", method)],
                           w=560) for i, (name, caption, method) in enumerate(modes)]
    credits = ("Grubtide\n\nGame design, code and art:\nthe Grubtide team\n\n"
               "Font: DejaVu Sans\nPhysics: Box2D\nBuilt with SDL")
    objects = [
        *manager_objects(in_menu=True),
        *ads_menu_objects(),
        {"name": "MuteManager", "components": [{"type": "MuteManager"}]},
        {"name": "Main Camera", "position": [540, 960], "components": [{"type": "Camera"}]},
        {"name": "Background", "position": [540, 960], "components": [
            {"type": "SpriteRenderer", "sprite": "background", "size": [1080, 1920],
             "sortingOrder": -100}]},
        {"name": menu, "components": [
            {"type": "MainMenu", "panel": "Play Panel", "creditsMenu": "Credits Panel"}]},
        ui("Title", 540, 1790, text("Grubtide", 700, 160, size=120, color=TEXT_GOLD,
                                    outlineWidth=6, outlineColor=TEXT_DARK)),
        ui("Subtitle", 540, 1690, text("drop, merge, feast", 900, 70, size=44, bold=False)),
        button("Play Button", 540, 1540, "Play", [call(menu, "MainMenu", "PlayGame")], w=560,
               h=140, icon="icon_play"),
        button("Credits Button", 330, 1390, "Credits", [call(menu, "MainMenu", "ShowCredits")],
               w=400),
        button("Quit Button", 750, 1390, "Quit", [call(menu, "MainMenu", "QuitGame")], w=400),
        *account_menu_objects(),
        round_button("Menu Volume Button", 980, 1820, "icon_mute", [],
                     components=[{"type": "MuteAudio", "muteBtn": "Menu Volume Button"}]),
        modal("Play Panel", 10, (1200, 40), active=False, children=[
            ui("Play Title", 0, 560, text("Pick a mode", 760, 110, size=72,
                                          outlineWidth=2, outlineColor="#ffffff")),
            *mode_buttons,
            button("Close Play Button", 0, -420, "Back", [call(menu, "MainMenu",
                                                               "HidePlayPanel")], w=360)]),
        modal("Credits Panel", 11, (1000, 40), active=False, children=[
            ui("Credits Text", 0, 140, text(credits, 720, 640, size=44, bold=False, wrap=True)),
            button("Close Credits Button", 0, -360, "Close",
                   [call(menu, "MainMenu", "CloseCredits")], w=360)]),
    ]
    return {"format": 1, "scene": "MenuScene", "objects": objects}


def account_button(name, x, y, w, h, caption, target, component, method, size=44):
    """A tappable button (tag "Button") whose click calls target's component method."""
    return {"name": name, "tag": "Button", "position": [x, y], "components": [
        {"type": "Image", "sprite": "button", "size": [w, h], "sliceBorder": 24},
        {"type": "Button", "onClick": [
            {"object": target, "component": component, "method": method}]}],
        "children": [ui(f"{name} Text", 0, 4, text(caption, w - 20, h - 10, size=size,
                                                    color="#ffffff", outlineWidth=3,
                                                    outlineColor="#7a3b0c"))]}


def with_components(obj, *components):
    obj["components"].extend(components)
    return obj


def input_field(name, x, y, placeholder, password=False):
    return {"name": name, "position": [x, y], "components": [
        {"type": "InputField", "size": [440, 84], "fontSize": 36, "placeholder": placeholder,
         "password": password, "characterLimit": 128, "sprite": "", "color": "#fffaf0",
         "textColor": "#4a2a12", "placeholderColor": "#a08a78"}]}


def account_menu_objects():
    """The menu's account objects: "Backend" with BackendInit, the login and sign-up panel with
    the inputs and the "Display Name" label, and the leaderboard buttons and screen."""
    login_x, signup_x = 290, 790
    panel = {"name": "Login And SignUp Panel", "position": [540, 620], "components": [
        {"type": "Image", "sprite": "panel", "size": [1040, 900], "color": "#ffffffdd",
         "sliceBorder": 24, "raycastTarget": False}],
        "children": [
            label("Display Name", 0, 390, 900, 70, "", size=48),
            label("Login Heading", login_x - 540, 300, 440, 60, "Log in", size=40),
            input_field("Email Login Input", login_x - 540, 200, "E-mail"),
            input_field("Password Login Input", login_x - 540, 100, "Password", password=True),
            account_button("Login Button", login_x - 540, -10, 440, 96, "Log in", "Backend",
                   "BackendInit", "Login"),
            account_button("LogOut Button", login_x - 540, -130, 440, 96, "Log out", "Backend",
                   "BackendInit", "LogOut"),
            label("SignUp Heading", signup_x - 540, 300, 440, 60, "Sign up", size=40),
            input_field("Email Input", signup_x - 540, 200, "E-mail"),
            input_field("Username Input", signup_x - 540, 100, "Player name"),
            input_field("Password Input", signup_x - 540, 0, "Password", password=True),
            input_field("CPassword Input", signup_x - 540, -100, "Confirm password",
                        password=True),
            account_button("SignUp Button", signup_x - 540, -210, 440, 96, "Sign up", "Backend",
                   "BackendInit", "SignUp"),
        ]}
    screen = {"name": "Leaderboard Screen", "position": [540, 1000], "components": [
        {"type": "LeaderboardScreen", "panel": "Leaderboard Panel", "rows": "Leaderboard Rows"}],
        "children": [{"name": "Leaderboard Panel", "active": False, "components": [
            {"type": "Image", "sprite": "panel", "size": [900, 1300], "sortingOrder": 20,
             "sliceBorder": 24}],
            "children": [
                label("Leaderboard Title", 0, 570, 800, 80, "Leaderboard", size=60),
                label("Leaderboard Rows", 0, 100, 800, 800, "", size=40, align="UpperLeft"),
                # Signs in to the game service the first time the screen is shown.
                with_components(label("Game Service Status", 0, -420, 800, 140, "", size=24,
                                      align="UpperLeft"),
                                {"type": "Auth", "textBox": "Game Service Status"}),
                account_button("Close Leaderboard Button", 0, -570, 400, 96, "Close",
                       "Leaderboard Screen", "LeaderboardScreen", "Close"),
            ]}]}
    return [
        {"name": "Backend", "components": [{"type": "BackendInit"}]},
        panel,
        {"name": "Leaderboard", "components": [{"type": "Leaderboard"}]},
        account_button("Leaderboard Button", 330, 1235, 400, 96, "Leaderboard", "Leaderboard",
               "Leaderboard", "ShowLeaderboardUI"),
        account_button("Post Score Button", 750, 1235, 400, 96, "Post 100", "Leaderboard",
               "Leaderboard", "LeaderboardPost"),
        screen,
    ]


def account_test_scene():
    """A menu of only the account objects and a game manager, for the account tests while the
    real menu is built elsewhere; written under tests/, never shipped."""
    return {"format": 1, "scene": "MenuScene", "objects": [
        {"name": "Main Camera", "position": [540, 960], "components": [{"type": "Camera"}]},
        {"name": "GameManager", "components": [
            {"type": "GameManager", "loginAndSignUpPanel": "Login And SignUp Panel"}]},
        *account_menu_objects()]}


def outputs():
    files = {}
    for scene, suffix in FAMILIES:
        for tier in range(1, TIERS + 1):
            files[f"templates/food/{template_name(tier, suffix)}.json"] = food_template(tier, suffix)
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
