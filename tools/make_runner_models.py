#!/usr/bin/env python3
"""Writes the skin materials (materials/<Role>_<Part>_<Skin>.json), the runner templates
(templates/PlayerModel/Player0..2.json, dressed in each role's first skin) and the runner's effect
templates (templates/GameFab/Role_*.json and friends) from the palettes and shapes below.

Each runner is a low-poly figure about 3 units tall built from the engine's procedural shapes.
The body parts ride on the runner rig the procedural clips animate (Hips, Hips/Spine, ...), so
every clip moves them. The rig joints keep the clip library's rest positions; "Hips" is scaled
so that the figure stands about 3 units tall while its feet stay on the ground.

Run from the repository root: tools/make_runner_models.py [assets dir]. Deterministic.
"""
import json
import re
import sys
from pathlib import Path

CYAN = [0.004, 1.0, 1.0]       # "01ffff"
YELLOW = [0.996, 1.0, 0.0]     # "feff00"
MAGENTA = [1.0, 0.004, 0.996]  # "ff01fe"
WHITE = [1.0, 1.0, 1.0]


# The skins of each role, in the order of the design tables' Role rows: per part a colour and an
# emission. Each role's first skin sets it apart from the others at a glance, the hair is an accent
# against the body, and the head is a lighter tone of the skin (drawn through the skin-tone tint).
SKIN_TONE = [1, 0.94, 0.9, 1]
SKINS = {
    "Nova": {
        # The default runner: plain white, as every run has always shown it.
        "Classic": {"Body": ([0.92, 0.92, 0.95], [0, 0, 0]), "Hair": ([0.644, 0.644, 0.665], [0, 0, 0]),
                    "Head": ([0.92, 0.92, 0.95], [0, 0, 0])},
        "Ember": {"Body": ([0.85, 0.28, 0.12], [0.6, 0.15, 0.02]), "Hair": ([1.0, 0.78, 0.15], [0.8, 0.45, 0.0]),
                  "Head": ([1.0, 0.8, 0.65], [0.15, 0.04, 0.0])},
        "Frost": {"Body": ([0.62, 0.84, 0.98], [0.1, 0.3, 0.5]), "Hair": ([0.92, 0.98, 1.0], [0.35, 0.6, 0.8]),
                  "Head": ([0.85, 0.92, 1.0], [0.05, 0.12, 0.2])},
        "Circuit": {"Body": ([0.06, 0.12, 0.1], [0.0, 0.55, 0.3]), "Hair": ([0.15, 1.0, 0.5], [0.05, 0.8, 0.35]),
                    "Head": ([0.75, 0.95, 0.85], [0.0, 0.1, 0.05])},
        "Aurora": {"Body": ([0.6, 0.4, 0.95], [0.35, 0.2, 0.7]), "Hair": ([0.2, 0.95, 0.8], [0.1, 0.6, 0.55]),
                   "Head": ([0.9, 0.82, 1.0], [0.12, 0.06, 0.2])},
    },
    "Rex": {
        "Classic": {"Body": ([0.38, 0.5, 0.72], [0.02, 0.06, 0.14]), "Hair": ([0.85, 0.18, 0.2], [0.3, 0.02, 0.03]),
                    "Head": ([0.78, 0.82, 0.9], [0, 0, 0])},
        "Volt": {"Body": ([0.98, 0.88, 0.2], [0.6, 0.5, 0.05]), "Hair": ([0.2, 0.6, 1.0], [0.1, 0.4, 0.9]),
                 "Head": ([1.0, 0.95, 0.7], [0.1, 0.08, 0.0])},
        "Shadow": {"Body": ([0.18, 0.16, 0.24], [0.1, 0.05, 0.2]), "Hair": ([0.75, 0.1, 0.9], [0.55, 0.0, 0.7]),
                   "Head": ([0.45, 0.42, 0.55], [0.05, 0.02, 0.1])},
        "Jade": {"Body": ([0.2, 0.66, 0.45], [0.02, 0.2, 0.1]), "Hair": ([0.95, 0.8, 0.3], [0.35, 0.25, 0.02]),
                 "Head": ([0.8, 0.95, 0.85], [0.02, 0.06, 0.03])},
        "Solar": {"Body": ([1.0, 0.5, 0.1], [0.5, 0.15, 0.0]), "Hair": ([0.7, 0.05, 0.05], [0.4, 0.0, 0.0]),
                  "Head": ([1.0, 0.88, 0.6], [0.25, 0.12, 0.0])},
    },
    "Iris": {
        "Classic": {"Body": ([0.35, 0.85, 0.8], [0.03, 0.18, 0.16]), "Hair": ([0.35, 0.12, 0.35], [0.06, 0.0, 0.06]),
                    "Head": ([0.95, 0.92, 0.9], [0, 0, 0])},
        "Bloom": {"Body": ([0.98, 0.55, 0.72], [0.4, 0.12, 0.25]), "Hair": ([0.85, 0.15, 0.4], [0.45, 0.02, 0.2]),
                  "Head": ([1.0, 0.88, 0.9], [0.1, 0.02, 0.05])},
        "Nebula": {"Body": ([0.35, 0.25, 0.75], [0.25, 0.1, 0.55]), "Hair": ([0.3, 0.9, 1.0], [0.15, 0.55, 0.8]),
                   "Head": ([0.75, 0.7, 0.95], [0.06, 0.03, 0.15])},
        "Prism": {"Body": ([0.85, 0.95, 1.0], [0.3, 0.45, 0.6]), "Hair": ([1.0, 0.45, 0.95], [0.55, 0.15, 0.6]),
                  "Head": ([0.95, 0.98, 1.0], [0.1, 0.15, 0.2])},
        "Eclipse": {"Body": ([0.08, 0.08, 0.12], [0.6, 0.45, 0.1]), "Hair": ([1.0, 0.8, 0.25], [0.7, 0.5, 0.05]),
                    "Head": ([0.35, 0.32, 0.3], [0.1, 0.07, 0.0])},
    },
}


def skin_material(role, part, color, emission):
    colors = {"_Color": color + [1], "_EmissionColor": emission + [1]}
    if part == "Head":
        colors["_Tint"] = SKIN_TONE
    return {"floats": {"_Alpha": 1.0}, "colors": colors,
            "textures": {"_MainTex": {"texture": f"{role}_{part}", "offset": [0, 0], "scale": [1, 1]}}}


def write_materials(assets):
    for role, skins in SKINS.items():
        for skin, parts in skins.items():
            for part, (color, emission) in parts.items():
                path = assets / "materials" / f"{role}_{part}_{skin}.json"
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(json.dumps(skin_material(role, part, color, emission)) + "\n")


def rgba(rgb, a=1.0):
    return [round(c, 3) for c in rgb] + [a]


def node(name, position=None, rotation=None, scale=None, components=None, children=None, active=None):
    n = {"name": name}
    if active is not None:
        n["active"] = active
    if position:
        n["position"] = position
    if rotation:
        n["rotation"] = rotation
    if scale:
        n["scale"] = scale
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def part(bone, shape, position=None, rotation=None, scale=None, **sizes):
    p = {"bone": bone, "shape": shape}
    p.update(sizes)
    if position:
        p["position"] = position
    if rotation:
        p["rotation"] = rotation
    if scale:
        p["scale"] = scale
    return p


# Rest positions of the clip library's rig, relative to each parent.
RIG = {
    "Hips": [0, 1.0, 0],
    "Spine": [0, 0.25, 0],
    "Head": [0, 0.45, 0],
    "LeftArm": [-0.3, 0.35, 0],
    "RightArm": [0.3, 0.35, 0],
    "LeftLeg": [-0.15, 0, 0],
    "RightLeg": [0.15, 0, 0],
}


def rig(hips_scale):
    return node("Hips", RIG["Hips"], scale=[hips_scale] * 3, children=[
        node("Spine", RIG["Spine"], children=[
            node("Head", RIG["Head"]),
            node("LeftArm", RIG["LeftArm"]),
            node("RightArm", RIG["RightArm"]),
        ]),
        node("LeftLeg", RIG["LeftLeg"]),
        node("RightLeg", RIG["RightLeg"]),
    ])


def material(path):
    data = json.loads(path.read_text())
    data["name"] = path.stem
    return data


def limbs(arm_radius, leg_radius, hips_scale):
    """Arms hang from the shoulders, legs reach the ground (y = 0) through the hips' scale."""
    parts = []
    for side in ("Left", "Right"):
        arm = f"Hips/Spine/{side}Arm"
        parts.append(part(arm, "Capsule", [0, -0.25, 0], radius=arm_radius, height=0.56, sides=6, rings=2))
        parts.append(part(arm, "Sphere", [0, -0.56, 0.01], radius=arm_radius * 1.25, sides=6, rings=4))
        leg = f"Hips/{side}Leg"
        reach = 1.0 / hips_scale  # hips height in the leg's units
        shin = reach - 0.07
        parts.append(part(leg, "Capsule", [0, -shin / 2, 0], radius=leg_radius, height=shin, sides=6, rings=2))
        parts.append(part(leg, "Box", [0, -reach + 0.035, 0.05], width=0.13, height=0.07, depth=0.24))
    return parts


def role_nova():
    s = 1.5
    body = [
        part("Hips", "Box", [0, 0.02, 0], width=0.42, height=0.2, depth=0.26),
        part("Hips/Spine", "Cone", [0, -0.14, 0], radius=0.19, topRadius=0.25, height=0.46, sides=6),
    ] + limbs(0.06, 0.08, s)
    head = [
        part("Hips/Spine/Head", "Cone", [0, -0.06, 0], radius=0.07, topRadius=0.07, height=0.1, sides=6),
        part("Hips/Spine/Head", "Sphere", [0, 0.24, 0.01], radius=0.26, sides=8, rings=6),
    ]
    # Swept-back spikes over a short cap.
    hair = [part("Hips/Spine/Head", "Sphere", [0, 0.31, -0.03], scale=[1.05, 0.75, 1.05], radius=0.27, sides=8, rings=4)]
    for x, tilt, lean in ((-0.12, 35, 20), (0.0, 45, 0), (0.12, 35, -20), (0.0, 70, 0)):
        hair.append(part("Hips/Spine/Head", "Cone", [x, 0.42, -0.04], [tilt, 0, lean], radius=0.09, height=0.3, sides=4))
    return "Nova", s, body, hair, head


def role_rex():
    s = 1.55
    body = [
        part("Hips", "Box", [0, 0.02, 0], width=0.46, height=0.22, depth=0.3),
        part("Hips/Spine", "Cone", [0, -0.14, 0], radius=0.23, topRadius=0.31, height=0.46, sides=6),
        part("Hips/Spine", "Box", [0, 0.3, 0], width=0.7, height=0.1, depth=0.3),  # broad shoulders
    ] + limbs(0.075, 0.095, s)
    head = [
        part("Hips/Spine/Head", "Cone", [0, -0.06, 0], radius=0.09, topRadius=0.09, height=0.12, sides=6),
        part("Hips/Spine/Head", "Box", [0, 0.22, 0.01], width=0.4, height=0.42, depth=0.4),
    ]
    # A tall crest front to back.
    hair = [part("Hips/Spine/Head", "Cone", [0, 0.38, z], [10 * i, 0, 0], radius=0.07, height=0.27 - 0.03 * i, sides=4)
            for i, z in enumerate((0.14, 0.04, -0.06, -0.16))]
    return "Rex", s, body, hair, head


def role_iris():
    s = 1.45
    body = [
        part("Hips", "Cone", [0, -0.22, 0], radius=0.3, topRadius=0.17, height=0.3, sides=8),  # skirt
        part("Hips/Spine", "Cone", [0, -0.16, 0], radius=0.16, topRadius=0.2, height=0.44, sides=6),
    ] + limbs(0.05, 0.07, s)
    head = [
        part("Hips/Spine/Head", "Cone", [0, -0.06, 0], radius=0.06, topRadius=0.06, height=0.1, sides=6),
        part("Hips/Spine/Head", "Sphere", [0, 0.24, 0.01], radius=0.25, sides=8, rings=6),
    ]
    # A full cap, a bun on top and a long ponytail down the back.
    hair = [
        part("Hips/Spine/Head", "Sphere", [0, 0.29, -0.03], scale=[1.08, 0.85, 1.08], radius=0.27, sides=8, rings=4),
        part("Hips/Spine/Head", "Sphere", [0, 0.56, -0.08], radius=0.12, sides=6, rings=4),
        part("Hips/Spine/Head", "Capsule", [0, 0.0, -0.3], [-15, 0, 0], radius=0.08, height=0.7, sides=6, rings=2),
    ]
    return "Iris", s, body, hair, head


def runner(index, role, assets):
    name, hips_scale, body, hair, head = role
    mats = assets / "materials"

    def skinned(part_name, mat, parts, extra=None, **kw):
        comps = [{"type": "SkinnedMeshRenderer",
                  "fields": {"material": material(mats / f"{name}_{mat}_Classic.json"), "parts": parts}}]
        return node(part_name, components=comps + (extra or []), **kw)

    group2 = node("group2", children=[
        # The body carries the contact volume; effects hang from it at the feet.
        skinned("body", "Body", body, [{"type": "CapsuleCollider",
                                        "fields": {"center": [0, 1.5, 0], "radius": 0.5, "height": 3.0, "direction": 1}}]),
        skinned("hair", "Hair", hair),
        # The head node rides on the head bone, so effects made under it circle the head.
        skinned("head", "Head", head, [{"type": "BoneFollower",
                                        "fields": {"bone": "Hips/Spine/Head", "followRotation": False}}],
                position=[0, 1 + hips_scale * 0.7, 0]),
    ])
    # The wing socket keeps its path and follows the chest, behind the shoulders.
    sockets = node("Root_M", children=[node("Spine1_M", children=[
        node("Chest_M", [0, 1 + hips_scale * 0.55, -0.3 * hips_scale],
             components=[{"type": "BoneFollower", "fields": {"bone": "Hips/Spine", "offset": [0, 0.3, -0.2]}}])])])
    model = node("Model", components=[{"type": "Animator", "fields": {"Controller": "Runner"}}],
                 children=[group2, rig(hips_scale), sockets])
    return node(f"Player{index}", children=[node("PlayerX", children=[node("PlayerY", children=[model])])])


def emitter(**fields):
    return {"type": "ParticleEmitter", "fields": fields}


def effects():
    return {
        # A ring of dust puffing out at the feet on landing.
        "Role_Down": node("Role_Down", [0, 0.05, 0], components=[emitter(
            burst=28, rate=0, duration=0.1, lifetime=0.55, speed=3.0, gravity=2.0, shape="Circle", radius=0.35,
            size=0.3, endSize=0.8, color=rgba([0.8, 1.0, 1.0], 0.85), endColor=rgba(CYAN, 0.0))]),
        # Sparks thrown back and up from the skates.
        "Role_Skating": node("Role_Skating", [0, 0.05, -0.2], [-30, 180, 0], components=[emitter(
            rate=70, lifetime=0.35, speed=5.0, gravity=9.0, shape="Cone", angle=30, radius=0.15,
            size=0.08, endSize=0.02, color=rgba(YELLOW), endColor=rgba(MAGENTA, 0.0))]),
        # A glowing ribbon of particles left behind in the world.
        "Role_Trail": node("Role_Trail", [0, 1.1, -0.3], components=[emitter(
            playOnAwake=True, rate=45, lifetime=0.6, speed=0.15, shape="Sphere", radius=0.15,
            size=0.35, endSize=0.0, color=rgba(CYAN, 0.8), endColor=rgba(MAGENTA, 0.0))]),
        # Speed lines rushing past the runner through a transition.
        "Scene_TraParticle": node("Scene_TraParticle", [0, 3, 45], [0, 180, 0], components=[emitter(
            localSpace=True, rate=160, lifetime=0.8, speed=70, shape="Cone", angle=4, radius=14,
            size=0.12, color=rgba(WHITE, 0.9), endColor=rgba(CYAN, 0.0), maxParticles=512)]),
        # Shimmering glints ahead of the runner over the reflective road.
        "Vfx_Ref": node("Vfx_Ref", components=[emitter(
            localSpace=True, rate=60, lifetime=1.2, speed=0.6, shape="Sphere", radius=7,
            size=0.28, endSize=0.0, color=rgba(MAGENTA, 0.9), endColor=rgba(CYAN, 0.0))]),
        # Stars circling over the head after a crash.
        "StunnedCirclingStars": node("StunnedCirclingStars", children=[node("Stars", [0, 0.75, 0], components=[emitter(
            playOnAwake=True, localSpace=True, burst=5, rate=4, lifetime=1.25, speed=0, orbit=240, shape="Circle",
            radius=0.55, size=0.22, color=rgba(YELLOW), endColor=rgba(WHITE, 0.0))])]),
        "Wing": wing(),
    }


def wing():
    glow = {"name": "WingGlow", "colors": {"_Color": rgba(CYAN, 0.85), "_EmissionColor": rgba(CYAN)},
            "floats": {"_Alpha": 0.85}}
    edge = {"name": "WingEdge", "colors": {"_Color": rgba(WHITE), "_EmissionColor": rgba([0.8, 1.0, 1.0])}}
    halves = []
    for side, x, lean in (("Left", -0.12, 55), ("Right", 0.12, -55)):
        feather = []
        for i, (length, tilt) in enumerate(((1.7, 0), (1.35, 18), (1.0, 36))):
            feather.append(node(f"Feather{i}", rotation=[0, 0, tilt if side == "Left" else -tilt], scale=[1, 1, 0.12],
                                components=[{"type": "MeshFilter", "fields": {"shape": "Cone", "radius": 0.28 - 0.05 * i,
                                                                              "height": length, "sides": 4}},
                                            {"type": "MeshRenderer", "fields": {"material": glow}}]))
        feather.append(node("Edge", [0, 0.85, 0], scale=[1, 1, 1],
                            components=[{"type": "MeshFilter", "fields": {"shape": "Capsule", "radius": 0.04,
                                                                          "height": 1.7, "sides": 4, "rings": 2}},
                                        {"type": "MeshRenderer", "fields": {"material": edge}}]))
        halves.append(node(f"{side}Wing", [x, 0, -0.05], [-15, 0, lean], children=feather))
    sparkle = node("Sparkle", [0, 0.4, -0.1], components=[emitter(
        playOnAwake=True, rate=24, lifetime=0.7, speed=0.4, gravity=0.8, shape="Sphere", radius=0.9,
        size=0.12, endSize=0.0, color=rgba(WHITE), endColor=rgba(CYAN, 0.0))])
    return node("Wing", children=halves + [sparkle])


def rounded(value):
    if isinstance(value, float):
        return round(value, 4)
    if isinstance(value, list):
        return [rounded(v) for v in value]
    if isinstance(value, dict):
        return {k: rounded(v) for k, v in value.items()}
    return value


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    text = json.dumps(rounded(data), indent=1, ensure_ascii=False)
    # Number lists on one line keep the files readable.
    text = re.sub(r"\[\s*(-?[0-9.e-]+(?:,\s*-?[0-9.e-]+)*)\s*\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", text)
    path.write_text(text + "\n")


def main():
    assets = Path(sys.argv[1] if len(sys.argv) > 1 else "assets")
    write_materials(assets)
    for i, role in enumerate((role_nova(), role_rex(), role_iris())):
        write(assets / "templates" / "PlayerModel" / f"Player{i}.json", runner(i, role, assets))
    for name, tree in effects().items():
        write(assets / "templates" / "GameFab" / f"{name}.json", tree)


if __name__ == "__main__":
    main()
