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
        {"name": "BombManager", "components": [{"type": "Bomb_Controller"}]},
        {"name": "RandomAbility", "components": [{"type": "RandomAbility"}]},
        {"name": "SpecialUpgradeManager", "components": [{"type": "SpecialFoodUpgrade"}]},
        {"name": "PauseBtn", "tag": "Button", "position": [1000, TOP_BAR_Y], "components": [
            {"type": "Image", "sprite": "icon_pause", "size": [100, 100]},
            {"type": "Button"},
            {"type": "PauseMenu"}]},
        box("Bounds", 540, -100, 1600, 400, layer="Ignore Raycast", trigger=True,
            components=[{"type": "Bounds"}]),
        {"name": "GameManager", "components": [{"type": "GameManager"}]},
    ]
    return {"format": 1, "scene": scene, "objects": objects}


def button(name, x, y, w, h, caption, target, component, method, size=44):
    """A tappable button (tag "Button") whose click calls target's component method."""
    return {"name": name, "tag": "Button", "position": [x, y], "components": [
        {"type": "Image", "sprite": "button", "size": [w, h], "sliceBorder": 24},
        {"type": "Button", "onClick": [
            {"object": target, "component": component, "method": method}]}],
        "children": [label(f"{name} Text", 0, 0, w - 20, h - 10, caption, size=size,
                           color="#ffffff")]}


def with_components(obj, *components):
    obj["components"].extend(components)
    return obj


def input_field(name, x, y, placeholder, password=False):
    return {"name": name, "position": [x, y], "components": [
        {"type": "InputField", "size": [440, 84], "fontSize": 36, "placeholder": placeholder,
         "password": password, "characterLimit": 128, "sprite": "panel"}]}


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
            button("Login Button", login_x - 540, -10, 440, 96, "Log in", "Backend",
                   "BackendInit", "Login"),
            button("LogOut Button", login_x - 540, -130, 440, 96, "Log out", "Backend",
                   "BackendInit", "LogOut"),
            label("SignUp Heading", signup_x - 540, 300, 440, 60, "Sign up", size=40),
            input_field("Email Input", signup_x - 540, 200, "E-mail"),
            input_field("Username Input", signup_x - 540, 100, "Player name"),
            input_field("Password Input", signup_x - 540, 0, "Password", password=True),
            input_field("CPassword Input", signup_x - 540, -100, "Confirm password",
                        password=True),
            button("SignUp Button", signup_x - 540, -210, 440, 96, "Sign up", "Backend",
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
                button("Close Leaderboard Button", 0, -570, 400, 96, "Close",
                       "Leaderboard Screen", "LeaderboardScreen", "Close"),
            ]}]}
    return [
        {"name": "Backend", "components": [{"type": "BackendInit"}]},
        panel,
        {"name": "Leaderboard", "components": [{"type": "Leaderboard"}]},
        button("Leaderboard Button", 300, 1200, 440, 96, "Leaderboard", "Leaderboard",
               "Leaderboard", "ShowLeaderboardUI"),
        button("Post Score Button", 780, 1200, 440, 96, "Post 100", "Leaderboard",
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
    files[f"{TEST_CONTENT}/MenuScene.json"] = account_test_scene()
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
