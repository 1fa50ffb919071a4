#!/usr/bin/env python3
"""Writes the first scene (assets/scenes/Load.json: the interface canvas with its six layers, the
start-up loading screen, the top bar with the diamond counter and the start-up component) and the
home scene (assets/scenes/Home.json: its entry and the 3D stage the home screen shows), from the
interface pieces of tools/make_panel_templates.py.

Run from the repository root: tools/make_scenes.py
"""
import json
import pathlib

from make_panel_templates import (CYAN, NIGHT, SOFT_WHITE, UI_LAYER, btn, icon, image, label, node, rect, rgb,
                                  stretch)

ROOT = pathlib.Path(__file__).resolve().parent.parent
KEY_LOADING = 1001028
SKY = [0.1216, 0.0039, 0.1529, 1]  # (31, 1, 39)


def canvas(name, order, children):
    return node(name, [stretch(), {"type": "Canvas", "fields": {"sortingOrder": order}},
                       {"type": "CanvasScaler", "fields": {"referenceResolution": [1080, 1920],
                                                           "matchWidthOrHeight": 0}}], children)


def load_panel():
    bar = node("progressBar", [rect((0, -600), (800, 36)), image("track", raycast=False)], [
        node("bar", [stretch(), image("fill", raycast=False, fill=0)]),
        label("progressText", "0%", (0, -80), (300, 80), 44, color=CYAN),
    ])
    # Opaque and hit: nothing under it is touched while the game starts.
    return node("LoadPanel", [stretch(), image("backdrop", color=NIGHT[:3] + [1]), {"type": "LoadPanel"}], [
        node("halo", [rect((0, 420), (420, 420)), image("icon", raycast=False, outlineWidth=10, glowSize=90,
                                                        outlineColor=rgb("ff01fe"), glowColor=rgb("ff01fe", 0.5))]),
        node("ring", [rect((0, 420), (300, 300)), image("icon", raycast=False, color=[0, 0, 0, 0], outlineWidth=4,
                                                        glowSize=30)]),
        icon("icon", "music", (0, 420), 150, CYAN),
        label("logo", "LUMO", (0, 60), (900, 240), 180),
        node("line", [rect((0, -70), (420, 8)), image("fill", raycast=False)]),
        label("loadingText", "", (0, -500), (800, 80), 44, KEY_LOADING, SOFT_WHITE),
        bar,
    ])


def panel_canvas():
    layers = []
    # Later children are drawn over and hit before earlier ones: the bottom layers go in first.
    for layer in ("BottomLower", "Bottom", "MiddleLower", "Middle", "TopLower", "Top"):
        layers.append(node(layer, [stretch()], [load_panel()] if layer == "TopLower" else []))
    return canvas("PanelCanvas", 10, layers)


def diamond_counter():
    # A dark pill with the diamond, the balance and a round plus button at its right end. The
    # diamond is also the picture of the diamonds that fly to and from the counter.
    bg = node("diamondBg", [stretch(), image("secondary", raycast=False, glowSize=16, outlineWidth=3)], [
        icon("diamond", "diamond", (-108, 0), 56, CYAN),
        label("numText", "0", (4, 0), (150, 64), 44),
        btn("addVBtn", "", (118, 0), (78, 78), "primary", glyph="plus"),
    ])
    return node("DiamondManager", [rect((-190, -66), (330, 96), (1, 1), (1, 1)), {"type": "DiamondManager"}], [bg])


def top_panel():
    # The strip along the top edge with a glowing line under it; the counter sits in it.
    status = node("topStatus", [rect((0, 0), (0, 132), (0, 1), (1, 1)),
                                image("backdrop", raycast=False, color=NIGHT[:3] + [0.92])], [
        node("line", [rect((0, 0), (0, 4), (0, 0), (1, 0)), image("fill", raycast=False, glowSize=14,
                                                                  color=rgb("ff01fe", 0.8),
                                                                  glowColor=rgb("ff01fe", 0.45))]),
    ], active=False)
    status["components"][0]["fields"]["pivot"] = [0.5, 1]
    # Above the screens' canvas: the counter shows over the results screen it is paid on.
    return {"name": "TopPanel", "layer": UI_LAYER, "components": [{"type": "TopPanel"}],
            "children": [canvas("Canvas", 20, [status, diamond_counter()])]}


def first_scene():
    # The start-up component first: the profile and the panel manager are in place before the
    # screens wake.
    return {"name": "Load", "nodes": [{"name": "AppLaunch", "components": [{"type": "AppLaunch"}]},
                                      panel_canvas(), top_panel()]}


def mesh(name, shape, material, position=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1)):
    return {"name": name, "position": list(position), "rotation": list(rotation), "scale": list(scale),
            "components": [{"type": "MeshFilter", "fields": shape},
                           {"type": "MeshRenderer", "fields": {"material": material}}]}


def glow(name, color, emission):
    return {"name": name, "colors": {"_Color": color, "_EmissionColor": emission}}


def stage():
    centre = (1.35, 0, 0)
    return {"name": "Home_3D", "children": [
        # Looks along +z, a little down: from the home tab's height the runner stands in the lower half,
        # below the record and the play button; the skin tab's lower, nearer place centres it.
        {"name": "3DCamera", "position": [1.4, 4, -10], "rotation": [3, 0, 0],
         "components": [{"type": "Camera", "fields": {"fieldOfView": 55, "nearClip": 0.3, "farClip": 200,
                                                      "background": SKY}}]},
        # The model is made at (1.35, 0, 0) under this node, which turns it to face the camera.
        {"name": "Player", "position": [2.7, 0, 0], "rotation": [0, 180, 0],
         "components": [{"type": "HomePlayer", "fields": {"modelFabArr": ["Player0", "Player1", "Player2"]}}]},
        mesh("floor", {"shape": "Cone", "radius": 2.6, "topRadius": 2.6, "height": 0.2, "sides": 48},
             {"name": "HomeFloor", "colors": {"_Color": [0.09, 0.05, 0.2, 1], "_EmissionColor": [0.02, 0.0, 0.06, 1]}},
             (centre[0], -0.2, 0)),
        mesh("floorRing", {"shape": "Torus", "radius": 2.6, "tubeRadius": 0.05, "sides": 64, "rings": 6},
             glow("HomeRingCyan", [0.0, 1.0, 1.0, 1], [0.0, 0.8, 0.9, 1]), (centre[0], 0.0, 0)),
        mesh("halo", {"shape": "Torus", "radius": 3.4, "tubeRadius": 0.07, "sides": 64, "rings": 6,
                      "rotation": [90, 0, 0]},
             glow("HomeHaloMagenta", [1.0, 0.0, 1.0, 1], [0.8, 0.0, 0.75, 1]), (centre[0], 1.9, 7)),
        mesh("haloInner", {"shape": "Torus", "radius": 2.5, "tubeRadius": 0.04, "sides": 64, "rings": 6,
                           "rotation": [90, 0, 0]},
             glow("HomeHaloYellow", [1.0, 1.0, 0.0, 1], [0.7, 0.7, 0.0, 1]), (centre[0], 1.9, 7.2)),
        mesh("shardLeft", {"shape": "Cone", "radius": 0.5, "height": 1, "sides": 4},
             glow("HomeShardCyan", [0.0, 1.0, 1.0, 1], [0.0, 0.6, 0.7, 1]), (centre[0] - 4.4, 1.4, 6), (0, 0, 25),
             (0.6, 2.4, 0.6)),
        mesh("shardRight", {"shape": "Cone", "radius": 0.5, "height": 1, "sides": 4},
             glow("HomeShardYellow", [1.0, 1.0, 0.0, 1], [0.6, 0.6, 0.0, 1]), (centre[0] + 4.4, 1.8, 6), (0, 0, -25),
             (0.6, 2.4, 0.6)),
    ]}


def home_scene():
    # The manager before the entry, so the entry finds it awake.
    return {"name": "Home", "nodes": [
        {"name": "HomeLaunch", "components": [{"type": "HomeUIManager"},
                                              {"type": "HomeLaunch", "fields": {"_3D": "Home_3D"}}]},
        stage(),
        {"name": "Sky", "components": [{"type": "MeshRenderer", "fields": {"material": {"name": "Sky",
                                                                                        "colors": {"_Tint": SKY}}}}]},
    ]}


def write(name, scene):
    path = ROOT / "assets" / "scenes" / (name + ".json")
    path.write_text(json.dumps(scene, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")


def main():
    write("Load", first_scene())
    write("Home", home_scene())


if __name__ == "__main__":
    main()
