#!/usr/bin/env python3
"""Writes the screen templates (assets/templates/PanelFab: the run's screens and the home screen's
panels) and the interface pieces they use (assets/templates/UIFab), laid out for the 1080 x 1920
reference canvas. tools/make_scenes.py builds the first and the home scene from the same pieces.

Run from the repository root: tools/make_panel_templates.py
"""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
UI_LAYER = 5
WHITE = [1, 1, 1, 1]
PURPLE = [0.44, 0.41, 0.87, 1]
DARK = [0.12, 0.05, 0.22, 0.96]


def rect(pos=(0, 0), size=(100, 100), amin=(0.5, 0.5), amax=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(amin), "anchorMax": list(amax),
                                                "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def stretch():
    return rect(size=(0, 0), amin=(0, 0), amax=(1, 1))


def image(color=WHITE, raycast=True, sprite="", fill=None):
    fields = {"color": color, "raycastTarget": raycast, "sprite": sprite}
    if fill is not None:
        fields.update({"type": 3, "fillAmount": fill})
    return {"type": "Image", "fields": fields}


def text(value="", size=48, color=WHITE):
    return {"type": "Text", "fields": {"text": value, "fontSize": size, "color": color, "raycastTarget": False}}


def button():
    return {"type": "Button"}


def node(name, components, children=(), active=True):
    n = {"name": name, "layer": UI_LAYER, "components": list(components)}
    if not active:
        n["active"] = False
    if children:
        n["children"] = list(children)
    return n


def label(name, value, pos, size=(600, 90), font=48, active=True):
    return node(name, [rect(pos, size), text(value, font)], active=active)


def btn(name, caption, pos, size=(360, 140), color=PURPLE, children=(), active=True):
    return node(name, [rect(pos, size), image(color), button()],
                [label("text", caption, (0, 0), size, 44)] + list(children), active=active)


def dimmer():
    return node("BackGround", [stretch(), image([0, 0, 0, 0])])


def blocker():
    # Shown while the window pops in or out: it takes every touch meant for the screen.
    return node("ForbidTouch", [stretch(), image([0, 0, 0, 0])], active=False)


def particle(name, pos):
    return node(name, [rect(pos, (10, 10)), {"type": "ParticleEmitter", "fields": {"playOnAwake": False}}])


def revival_panel():
    # The offer has no popping window: its controls sit directly under the screen.
    return node("RevivalPanel", [stretch(), {"type": "RevivalPanel"}], [
        dimmer(),
        node("board", [rect((0, 0), (900, 1100)), image(DARK, raycast=False)]),
        label("title", "Revive?", (0, 420), (800, 120), 72),
        label("cuntNumText", "10", (0, 180), (400, 260), 200),
        btn("coinBtn", "200", (0, -80), (600, 150)),
        btn("videoBtn", "Video", (0, -260), (600, 150)),
        btn("giveUpBtn", "No, thanks", (0, -440), (600, 120), [0.3, 0.3, 0.35, 1]),
    ])


def setting_panel():
    vibration = node("vibration", [rect((0, 180), (800, 140))], [
        label("vibrationText", "", (-150, 0), (400, 100)),
        node("vibrationBtn", [rect((250, 0), (140, 70)), image(WHITE), button()], [
            node("btn", [rect((23, 0), (60, 60)), image([0.2, 0.2, 0.2, 1], raycast=False)]),
        ]),
    ])
    sensitivity = node("sensitivity", [rect((0, -40), (800, 200))], [
        label("title", "Sensitivity", (0, 70), (600, 80), 44),
        node("bar", [rect((0, -30), (440, 16)), image([1, 1, 1, 0.4], raycast=False)], [
            node("sensitivityBtn", [rect((0, 0), (70, 70)), image(WHITE), {"type": "PointerHandleEvent"}]),
        ]),
        btn("sensitivityResetBtn", "Reset", (320, -30), (140, 80)),
    ])
    window = node("backBord", [rect((0, 0), (900, 1000)), image(DARK)], [
        label("title", "Paused", (0, 400), (800, 120), 72),
        vibration,
        sensitivity,
        btn("continueBtn", "Continue", (180, -330)),
        btn("homeBtn", "Home", (-180, -330), color=[0.3, 0.3, 0.35, 1]),
    ])
    return node("GameSettingPanel", [stretch(), {"type": "GameSettingPanel", "fields": {"PanelPath": "backBord"}}],
                [dimmer(), window, blocker()])


def load_panel():
    bar = node("progressBar", [rect((0, -600), (800, 40)), image([1, 1, 1, 0.25], raycast=False)], [
        node("bar", [stretch(), image(PURPLE, raycast=False, fill=0)]),
        label("progressText", "0%", (0, -70), (300, 80), 44),
    ])
    return node("GameLoadPanel", [stretch(), image([0.12, 0.0, 0.15, 1]), {"type": "GameLoadPanel"}], [
        label("title", "Loading", (0, 0), (800, 140), 80), bar])


def settlement_panel():
    stars = node("starList", [rect((0, 260), (700, 120))],
                 [node(f"star{i}", [rect((-280 + 140 * i, 0), (110, 110)), image([1, 0.94, 0.4, 1], raycast=False)],
                       active=False) for i in range(5)])
    top = node("topArea", [rect((0, -470), (1080, 900), (0.5, 1), (0.5, 1))], [
        label("songText", "", (0, 300), (900, 100), 60),
        node("hardImg", [rect((0, 200), (200, 60)), image(raycast=False)]),
        stars,
        label("scoreText", "0", (0, 80), (800, 160), 120),
        node("progressBar", [rect((0, -40), (800, 30)), image([1, 1, 1, 0.25], raycast=False)], [
            node("bar", [stretch(), image(PURPLE, raycast=False, fill=0)]),
        ]),
        label("diamondText", "+0", (0, -130), (400, 90), 56),
        label("recordText", "New record!", (0, 160), (600, 100), 60, active=False),
        particle("caidaiParticle", (0, 300)),
        particle("recordParticle", (0, 160)),
    ])
    bottom = node("bottomArea", [rect((0, -420), (1080, 900))], [
        btn("backBtn", "Home", (-416, -170), (220, 140)),
        btn("nextBtn", "Next", (0, -170), (360, 140)),
        btn("diamondNextBtn", "", (0, -170), (360, 140), children=[label("diamondText", "", (40, 0), (200, 90), 44)],
            active=False),
        btn("retryBtn", "Retry", (416, -170), (220, 140)),
    ])
    fields = {"StyleImageList": ["ui/style_easy", "ui/style_normal", "ui/style_hard"]}
    return node("SettlementPanel", [stretch(), image([0.1, 0.02, 0.16, 0.94]), {"type": "SettlementPanel", "fields": fields}],
                [top, bottom])


def add_diamond_panel():
    window = node("Panel", [rect((0, 0), (900, 900)), image(DARK)], [
        label("title", "More diamonds", (0, 330), (800, 120), 64),
        node("diamondBg", [rect((0, 0), (800, 500))], [
            node("bg2", [rect((0, -60), (700, 300)), image([1, 1, 1, 0.08], raycast=False)], [
                label("reward", "+300", (0, 60), (400, 100), 64),
                btn("videoBtn", "Watch a video", (0, -80), (500, 130)),
            ]),
        ]),
        btn("closeBtn", "X", (390, 390), (100, 100), [0.3, 0.3, 0.35, 1]),
    ])
    back = node("BackGround", [stretch(), image([0, 0, 0, 0]), button()])
    return node("AddDiamondPanel", [stretch(), {"type": "AddDiamondPanel"}], [back, window, blocker()])


def music_bar():
    stars = node("stars", [rect((120, -45), (300, 40))],
                 [node(f"star{i}", [rect((-120 + 60 * i, 0), (44, 44)), image(raycast=False)]) for i in range(5)])
    bar = node("musicBar", [rect((0, 0), (960, 200)), {"type": "CanvasGroup"},
                            {"type": "SongBar", "fields": {"StyleImageList": ["ui/cd_easy", "ui/cd_normal", "ui/cd_hard"]}}], [
        node("bg", [stretch(), image([0.44, 0.41, 0.87, 1 / 3]), button()]),
        node("cdBg", [rect((-380, 0), (170, 170)), image(raycast=False)], [
            node("CDImg", [rect((0, 0), (120, 120)), image(raycast=False)]),
        ]),
        label("songText", "", (0, 35), (460, 70), 44),
        label("singerText", "", (0, -10), (460, 50), 32),
        stars,
        node("hot", [rect((-440, 70), (60, 40)), image([1, 0.3, 0.3, 1], raycast=False)], active=False),
        node("lockImg", [rect((300, 0), (60, 60)), image(raycast=False)], active=False),
        node("mask", [stretch(), image([0, 0, 0, 0.4], raycast=False)], active=False),
        node("likeBtn", [rect((300, 0), (80, 80)), image(), button()], [node("Image", [rect((0, 0), (60, 60)), image(raycast=False)])]),
        btn("startBtn", "Play", (400, 0), (140, 90)),
        btn("coinUnlockBtn", "", (400, 0), (140, 90), children=[label("diamondText", "", (0, 0), (120, 60), 36)], active=False),
        node("loadImg", [rect((-380, 0), (80, 80)), image(raycast=False)], active=False),
        node("playBtn", [rect((-380, 0), (90, 90)), image([1, 1, 1, 0.8]), button()]),
        node("stopBtn", [rect((-380, 0), (90, 90)), image([1, 1, 1, 0.8]), button()], active=False),
        node("audioBar", [rect((0, -80), (460, 40))], active=False),
    ])
    return bar


def tips():
    return node("Tips", [rect((0, -100), (700, 120)), image([0, 0, 0, 0.7], raycast=False), {"type": "CanvasGroup"}], [
        label("text", "No video is available right now", (0, 0), (680, 100), 40)])


# ---- the home screen's panels -----------------------------------------------------------------
# Text keys of the Language table the home screens show.
KEY_HOME, KEY_SONGS, KEY_SKINS, KEY_PLAY, KEY_CHANGE, KEY_NOT_YET = 1001032, 1001033, 1001034, 1001035, 1001036, 1001037
KEY_USE, KEY_IN_USE = 1001038, 1001039


def translate(key):
    return {"type": "Translate", "fields": {"TranslateId": key}}


def raw_image(color=WHITE, circular=False):
    return {"type": "RawImage", "fields": {"color": color, "raycastTarget": False, "circular": circular}}


def translated(name, key, pos, size=(600, 90), font=48, color=WHITE):
    return node(name, [rect(pos, size), text("", font, color), translate(key)])


def home_background():
    # The stage's picture is square (the render texture's shape): it fills the portrait screen's
    # height and is cropped at the sides.
    return node("HomeBackground", [stretch(), {"type": "HomeBackground"}], [
        node("bg", [stretch(), image([0.07, 0.02, 0.12, 1], raycast=False)]),
        node("3DTexture", [rect((0, 0), (1920, 1920)), raw_image()]),
    ])


def tab_button(name, key, x):
    return node(name, [rect((x, 0), (340, 200)), image([1, 1, 1, 0]), button()], [
        node("bg", [rect((0, 0), (300, 184)), image([0.44, 0.41, 0.87, 0.45], raycast=False)]),
        node("logoImg", [rect((0, 28), (84, 84)), image(WHITE, raycast=False)]),
        node("logo_huiImg", [rect((0, 28), (84, 84)), image([0.45, 0.43, 0.55, 1], raycast=False)]),
        translated("text", key, (0, -52), (320, 60), 36),
    ])


def home_bottom():
    bar = node("Bottom", [rect((0, 0), (0, 220), (0, 0), (1, 0)), image([0.08, 0.03, 0.16, 0.92])], [
        tab_button("skinBtn", KEY_SKINS, -360),
        tab_button("homeBtn", KEY_HOME, 0),
        tab_button("musicBtn", KEY_SONGS, 360),
    ])
    bar["components"][0]["fields"]["pivot"] = [0.5, 0]
    return node("HomeBottom", [stretch(), {"type": "HomeBottom"}], [bar])


def home_panel():
    record = node("cdBg", [rect((0, 560), (520, 520)), image([0.1, 0.05, 0.18, 1], raycast=False)], [
        node("Mask", [rect((0, 0), (380, 380))], [
            node("cdImg", [rect((0, 0), (380, 380)), raw_image(circular=True)]),
        ]),
    ])
    inform = node("SongInform", [stretch()], [
        record,
        label("songNameText", "", (0, 240), (900, 90), 60),
        node("singerNameText", [rect((0, 165), (900, 60)), text("", 40, [0.8, 0.78, 0.95, 1])]),
    ], active=False)
    play = node("playBtn", [rect((-110, 20), (400, 140)), image(PURPLE), button()],
                [translated("text", KEY_PLAY, (0, 0), (380, 120), 52)])
    change = node("changeBtn", [rect((215, 20), (210, 140)), image([0.3, 0.3, 0.35, 1]), button()],
                  [translated("text", KEY_CHANGE, (0, 0), (200, 120), 34)])
    return node("HomePanel", [stretch(), {"type": "HomePanel"}], [inform, play, change])


def empty_tab_panel():
    # Shown under a tab's own panel name while that screen is not in the build.
    return node("EmptyTabPanel", [stretch(), {"type": "EmptyTabPanel"}], [
        translated("title", KEY_SONGS, (0, 300), (900, 120), 72),
        translated("note", KEY_NOT_YET, (0, 140), (900, 200), 40, [0.8, 0.78, 0.95, 1]),
    ])


SKIN_COUNT = 5


def skin_button(i, pos):
    # "icon" takes the skin's body colour; "lock" dims it and shows a badge while the skin is locked.
    return node(f"skinBtn{i}", [rect(pos, (160, 160)), image([0.16, 0.1, 0.3, 1]), button()], [
        node("icon", [rect((0, 0), (120, 120)), image(WHITE, raycast=False)]),
        node("lock", [stretch(), image([0.02, 0.0, 0.06, 0.5], raycast=False)], [
            node("lockImg", [rect((46, 46), (48, 48)), image([1.0, 0.85, 0.3, 1], raycast=False)]),
        ]),
    ])


def skin_panel():
    # The runner stands in the middle of the screen (the stage camera's lower, nearer place for this
    # tab), the role's name over it and the role arrows beside it; the skins sit in a row between
    # its feet and the tab bar, the use, price or in-use button under them.
    xs = [-400 + 200 * i for i in range(SKIN_COUNT)]
    row, action = 55, (0, -98)
    skins = node("skinButtonBg", [rect((0, 380), (1040, 300), (0.5, 0), (0.5, 0)),
                                  image([0.08, 0.03, 0.16, 0.78], raycast=False)], [
        # Behind the buttons, a little larger: a frame round the skin in use.
        node("selectCircle", [rect((xs[0], row), (186, 186)), image([0.0, 1.0, 1.0, 1], raycast=False)]),
    ] + [skin_button(i, (x, row)) for i, x in enumerate(xs)] + [
        node("selectTriangle", [rect((xs[0], -40), (56, 18)), image([1.0, 1.0, 0.0, 1], raycast=False)]),
        node("useButton", [rect(action, (440, 90)), image(PURPLE), button()],
             [translated("text", KEY_USE, (0, 0), (420, 84), 44)]),
        node("unlockButton", [rect(action, (440, 90)), image([0.85, 0.2, 0.75, 1]), button()], [
            node("diamond", [rect((-90, 0), (52, 52)), image([0.0, 1.0, 1.0, 1], raycast=False)]),
            node("text", [rect((40, 0), (220, 84)), text("", 44)]),
        ]),
        node("using", [rect(action, (440, 90))],
             [translated("text", KEY_IN_USE, (0, 0), (440, 84), 44, [0.0, 1.0, 1.0, 1])]),
    ])
    fields = {"SkinBtnArr": [f"skinButtonBg/skinBtn{i}" for i in range(SKIN_COUNT)]}
    return node("SkinPanel", [stretch(), {"type": "SkinPanel", "fields": fields}], [
        label("roleNameText", "", (0, 420), (700, 110), 64),
        btn("preBtn", "<", (-420, -170), (150, 200)),
        btn("nextBtn", ">", (420, -170), (150, 200)),
        skins,
    ])


def write(folder, tree):
    path = ROOT / "assets" / "templates" / folder / (tree["name"] + ".json")
    path.write_text(json.dumps(tree, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")


def main():
    for tree in (settlement_panel(), revival_panel(), setting_panel(), load_panel(), add_diamond_panel()):
        write("PanelFab", tree)
    for tree in (music_bar(), tips()):
        write("UIFab", tree)
    for tree in (home_background(), home_bottom(), home_panel(), skin_panel()):
        write("PanelFab", tree)
    write("UIFab", empty_tab_panel())


if __name__ == "__main__":
    main()
