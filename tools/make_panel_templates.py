#!/usr/bin/env python3
"""Writes the screen templates (assets/templates/PanelFab: the run's screens and the home screen's
panels) and the interface pieces they use (assets/templates/UIFab), laid out for the 1080 x 1920
reference canvas. tools/make_scenes.py builds the first and the home scene from the same pieces.

Every picture is drawn from a few shared styles (STYLES: panel, primary, secondary, icon, badge,
track, fill, star, ...), the look of docs/ui.md; screens pick a style and a size, never colours of
their own. Labels shrink to fit their box and carry their text key where the language table has one.

Run from the repository root: tools/make_panel_templates.py
"""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
UI_LAYER = 5


def rgb(hex_colour, alpha=1.0):
    return [round(int(hex_colour[i:i + 2], 16) / 255, 4) for i in (0, 2, 4)] + [alpha]


# The neon palette: night purple, cyan, yellow and magenta.
NIGHT = rgb("1f0127")
NIGHT_HIGH = rgb("270a4e")
CYAN = rgb("01ffff")
YELLOW = rgb("feff00")
MAGENTA = rgb("ff01fe")
WHITE = [1, 1, 1, 1]
SOFT_WHITE = [0.86, 0.86, 1, 0.8]
CLEAR = [0, 0, 0, 0]

RECT, ROUNDED, ELLIPSE, STAR = 0, 1, 2, 3
PILL = 999  # a corner radius past half of any side: the ends are half circles

# Image fields of each style. Sizes are canvas units.
STYLES = {
    # A screen's window: a dark violet card with a magenta rim and halo. Opaque, as is the backdrop:
    # the screen it opens over must not show through it.
    "panel": {"shape": ROUNDED, "cornerRadius": 56, "color": [0.15, 0.04, 0.29, 1],
              "gradientColor": [0.45, 0.35, 0.7, 1], "outlineWidth": 4, "outlineColor": rgb("ff01fe", 0.9),
              "glowSize": 56, "glowColor": rgb("ff01fe", 0.4)},
    # The one thing to press: a magenta pill fading to violet, lit from inside.
    "primary": {"shape": ROUNDED, "cornerRadius": PILL, "color": [1, 0.16, 0.86, 1],
                "gradientColor": [0.5, 0.3, 1, 1], "outlineWidth": 3, "outlineColor": [1, 0.78, 1, 0.95],
                "glowSize": 32, "glowColor": rgb("ff01fe", 0.55)},
    # Another way out: a dark pill with a cyan rim.
    "secondary": {"shape": ROUNDED, "cornerRadius": PILL, "color": [0.1, 0.04, 0.24, 0.92],
                  "gradientColor": [0.6, 0.6, 0.8, 1], "outlineWidth": 4, "outlineColor": CYAN,
                  "glowSize": 26, "glowColor": rgb("01ffff", 0.4)},
    # The quiet choice: text on a faint rim.
    "ghost": {"shape": ROUNDED, "cornerRadius": PILL, "color": [1, 1, 1, 0.04], "outlineWidth": 2,
              "outlineColor": [1, 1, 1, 0.3]},
    # A round button holding one icon.
    "icon": {"shape": ELLIPSE, "color": [0.1, 0.04, 0.24, 0.88], "gradientColor": [0.6, 0.6, 0.8, 1],
             "outlineWidth": 4, "outlineColor": CYAN, "glowSize": 26, "glowColor": rgb("01ffff", 0.45)},
    # A small yellow tag (prices, "new record", difficulty).
    "badge": {"shape": ROUNDED, "cornerRadius": PILL, "color": YELLOW, "gradientColor": [1, 0.62, 0.1, 1],
              "glowSize": 22, "glowColor": rgb("feff00", 0.45)},
    # The groove of a bar or slider, and what fills it.
    "track": {"shape": ROUNDED, "cornerRadius": PILL, "color": [1, 1, 1, 0.1], "outlineWidth": 2,
              "outlineColor": [1, 1, 1, 0.22]},
    "fill": {"shape": ROUNDED, "cornerRadius": PILL, "color": CYAN, "gradientColor": [0.3, 0.45, 1, 1],
             "glowSize": 18, "glowColor": rgb("01ffff", 0.6)},
    "knob": {"shape": ELLIPSE, "color": WHITE, "gradientColor": [0.75, 0.85, 1, 1], "glowSize": 20,
             "glowColor": rgb("01ffff", 0.6)},
    "star": {"shape": STAR, "color": YELLOW, "gradientColor": [1, 0.7, 0.15, 1], "glowSize": 26,
             "glowColor": rgb("feff00", 0.55)},
    # A row of a list (a song bar); its colour is set by the bar as it plays.
    "row": {"shape": ROUNDED, "cornerRadius": 44, "color": [0.44, 0.41, 0.87, 1 / 3],
            "gradientColor": [0.6, 0.5, 0.8, 1], "outlineWidth": 3, "outlineColor": rgb("01ffff", 0.55),
            "glowSize": 20, "glowColor": rgb("01ffff", 0.25)},
    # A record: the disc picture cut round, a faint rim.
    "disc": {"shape": ELLIPSE, "color": WHITE, "outlineWidth": 3, "outlineColor": [1, 1, 1, 0.35],
             "glowSize": 16, "glowColor": rgb("ff01fe", 0.4)},
    "cover": {"shape": ELLIPSE, "color": WHITE},
    # A whole-screen backdrop: night purple, lighter at the top.
    "backdrop": {"shape": ROUNDED, "cornerRadius": 0, "color": NIGHT_HIGH[:3] + [1],
                 "gradientColor": [0.55, 0.3, 0.6, 1]},
    "dim": {"color": CLEAR},
}


def rect(pos=(0, 0), size=(100, 100), amin=(0.5, 0.5), amax=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(amin), "anchorMax": list(amax),
                                                "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def stretch():
    return rect(size=(0, 0), amin=(0, 0), amax=(1, 1))


def image(style="dim", raycast=True, sprite="", fill=None, **overrides):
    if not isinstance(style, str) or style not in STYLES:
        raise ValueError(f"image() takes a style of STYLES, not {style!r}: screens have no colours of their own")
    fields = dict(STYLES[style])
    fields.update(overrides)
    fields.update({"raycastTarget": raycast, "sprite": sprite})
    if fill is not None:
        fields.update({"type": 3, "fillAmount": fill})
    return {"type": "Image", "fields": fields}


def text(value="", size=48, color=WHITE, align=4, fit=True, icon=""):
    fields = {"text": value, "fontSize": size, "color": color, "raycastTarget": False, "alignment": align}
    if icon:
        fields["icon"] = icon
    elif fit:
        fields.update({"bestFit": True, "minFontSize": max(12, round(size * 0.55))})
    return {"type": "Text", "fields": fields}


def translate(key):
    return {"type": "Translate", "fields": {"TranslateId": key}}


def button():
    return {"type": "Button"}


def node(name, components, children=(), active=True):
    n = {"name": name, "layer": UI_LAYER, "components": list(components)}
    if not active:
        n["active"] = False
    if children:
        n["children"] = list(children)
    return n


def label(name, value, pos, size=(600, 90), font=48, key=None, color=WHITE, align=4, active=True):
    components = [rect(pos, size), text(value, font, color, align)]
    if key:
        components.append(translate(key))
    return node(name, components, active=active)


def icon(name, glyph, pos, size, color=WHITE):
    """One icon of the icon font (engine::ui::IconNames), as large as its box allows."""
    return node(name, [rect(pos, (size, size)), text(size=round(size * 0.8), color=color, icon=glyph)])


def btn(name, caption, pos, size=(360, 140), style="primary", key=None, glyph=None, font=44, children=(),
        active=True, text_color=WHITE):
    """A button of one style: its caption (localised by `key`), an icon before it, or both."""
    w, h = size
    parts = []
    if glyph and (caption or key):
        g = round(h * 0.42)
        parts.append(icon("icon", glyph, (-w / 2 + h * 0.5, 0), g, text_color))
        parts.append(label("text", caption, (h * 0.22 + 10, 0), (w - h - 20, h * 0.7), font, key, text_color))
    elif glyph:
        parts.append(icon("icon", glyph, (0, 0), round(min(w, h) * 0.5), text_color))
    else:
        parts.append(label("text", caption, (0, 0), (w - h * 0.5, h * 0.7), font, key, text_color))
    return node(name, [rect(pos, size), image(style), button()], parts + list(children), active=active)


def button_scale():
    # Grows the button by a tenth while it is pressed.
    return {"type": "ButtonScale"}


def pressable(tree):
    tree["components"].append(button_scale())
    return tree


def dimmer(color=CLEAR):
    # Screens that pop in fade it in themselves; the others keep the colour given here.
    return node("BackGround", [stretch(), image("dim", color=color)])


def blocker():
    # Shown while the window pops in or out: it takes every touch meant for the screen.
    return node("ForbidTouch", [stretch(), image("dim")], active=False)


def particle(name, pos):
    return node(name, [rect(pos, (10, 10)), {"type": "ParticleEmitter", "fields": {"playOnAwake": False}}])


# Keys of the language table (assets/Language.tsv).
K_SETTINGS, K_SENSITIVITY, K_RESET, K_CONTINUE, K_HOME = 1001020, 1001021, 1001022, 1001023, 1001024
K_NO_VIDEO, K_LOADING = 1001027, 1001028
K_AUDIO_OFFSET = 1001120
K_CALIBRATE, K_CALIBRATE_READY, K_CALIBRATE_SOUND, K_CALIBRATE_PICTURE = range(1001121, 1001125)
K_START, K_ACCEPT, K_RETRY, K_CANCEL = range(1001125, 1001129)
K_TOO_FEW_TAPS, K_TOO_UNEVEN = 1001130, 1001131
K_REVIVE, K_NO_THANKS, K_WATCH_VIDEO, K_NEXT_SONG, K_NEW_RECORD, K_MORE_DIAMONDS, K_PLAY = range(1001101, 1001108)


def revival_panel():
    # The offer has no popping window: its controls sit directly under the screen.
    price = node("coinBtn", [rect((0, -130), (600, 150)), image("primary"), button()], [
        icon("icon", "diamond", (-78, 0), 64, WHITE),
        label("text", "200", (62, 0), (160, 100), 60, align=3),
    ])
    return node("RevivalPanel", [stretch(), {"type": "RevivalPanel"}], [
        dimmer([0.02, 0, 0.06, 0.55]),
        node("board", [rect((0, 0), (860, 1120)), image("panel", raycast=False)]),
        label("title", "Revive?", (0, 430), (760, 120), 76, K_REVIVE),
        node("ring", [rect((0, 180), (300, 300)), image("icon", raycast=False, color=[0.06, 0.02, 0.16, 0.9],
                                                      outlineWidth=10, glowSize=48)]),
        label("cuntNumText", "10", (0, 180), (260, 240), 170),
        price,
        btn("videoBtn", "Video", (0, -310), (600, 150), "secondary", K_WATCH_VIDEO, "video-camera", 42),
        btn("giveUpBtn", "No, thanks", (0, -470), (420, 110), "ghost", K_NO_THANKS, font=40,
            text_color=SOFT_WHITE),
    ])


def setting_panel():
    vibration = node("vibration", [rect((0, 330), (800, 140))], [
        label("vibrationText", "", (-120, 0), (500, 100), 46, align=3),
        node("vibrationBtn", [rect((280, 0), (150, 80)), image("fill", glowSize=14), button()], [
            node("btn", [rect((23, 0), (64, 64)), image("knob", raycast=False, color=NIGHT_HIGH,
                                                       gradientColor=[1, 1, 1, 1], glowSize=0)]),
        ]),
    ])
    sensitivity = node("sensitivity", [rect((0, 100), (800, 260))], [
        label("title", "Sensitivity", (0, 95), (700, 80), 46, K_SENSITIVITY),
        node("bar", [rect((0, 10), (440, 18)), image("track", raycast=False)], [
            node("sensitivityBtn", [rect((0, 0), (72, 72)), image("knob"), {"type": "PointerHandleEvent"}]),
        ]),
        btn("sensitivityResetBtn", "Reset", (0, -95), (340, 80), "ghost", K_RESET, "undo", 34, text_color=CYAN),
    ])
    # The sound's delay against the picture, in whole milliseconds: the knob for the rough value,
    # the two buttons a millisecond at a time.
    audio_offset = node("audioOffset", [rect((0, -190), (800, 300))], [
        label("title", "Audio offset", (0, 110), (700, 80), 46, K_AUDIO_OFFSET),
        btn("audioOffsetDownBtn", "", (-320, 25), (90, 90), "icon", glyph="minus", text_color=CYAN),
        node("bar", [rect((0, 25), (440, 18)), image("track", raycast=False)], [
            node("audioOffsetBtn", [rect((0, 0), (72, 72)), image("knob"), {"type": "PointerHandleEvent"}]),
        ]),
        btn("audioOffsetUpBtn", "", (320, 25), (90, 90), "icon", glyph="plus", text_color=CYAN),
        label("audioOffsetText", "0 ms", (0, -45), (400, 70), 40, color=CYAN),
        btn("calibrateBtn", "Calibrate", (0, -140), (440, 84), "ghost", K_CALIBRATE, "headphones", 34,
            text_color=CYAN),
    ])
    window = node("backBord", [rect((0, 0), (900, 1300)), image("panel")], [
        icon("icon", "cog", (0, 560), 70, CYAN),
        label("title", "Settings", (0, 460), (760, 110), 72, K_SETTINGS),
        vibration,
        sensitivity,
        audio_offset,
        btn("continueBtn", "Continue", (210, -510), (400, 140), "primary", K_CONTINUE, "play"),
        btn("homeBtn", "Home", (-210, -510), (400, 140), "secondary", K_HOME, "home"),
    ])
    return node("GameSettingPanel", [stretch(), {"type": "GameSettingPanel", "fields": {"PanelPath": "backBord"}}],
                [dimmer(), window, blocker()])


def calibration_panel():
    # Taps along to clicks heard, then to flashes seen, on one big pad; the offset offered, or why
    # none is. The code shows the parts of each step.
    pad = node("pad", [rect((0, -40), (760, 560)), image("secondary", cornerRadius=64, glowSize=30),
                       {"type": "PointerHandleEvent"}], [
        node("ring", [rect((0, 0), (300, 300)), image("icon", raycast=False, color=[0.06, 0.02, 0.16, 0.6])]),
        icon("hint", "hand-pointer-o", (0, 0), 120, SOFT_WHITE),
        node("flash", [rect((0, 0), (300, 300)), image("knob", raycast=False, glowSize=90)], active=False),
    ])
    result = node("result", [rect((0, -40), (760, 560))], [
        label("title", "Audio offset", (0, 170), (700, 90), 50, K_AUDIO_OFFSET),
        label("offsetText", "+0 ms", (0, 30), (600, 170), 120, color=YELLOW),
        label("spreadText", "± 0 ms", (0, -110), (400, 70), 40, color=CYAN),
    ], active=False)
    window = node("Panel", [rect((0, 0), (920, 1460)), image("panel")], [
        icon("icon", "headphones", (0, 630), 70, CYAN),
        label("title", "Calibrate", (0, 540), (780, 100), 68, K_CALIBRATE),
        label("prompt", "", (0, 400), (800, 160), 42),
        label("count", "0 / 16", (0, 280), (400, 64), 40, color=CYAN),
        pad,
        result,
        label("message", "", (0, -40), (760, 400), 46, active=False),
        # Start, and Retry in its place once there is a result; Accept above them when offered.
        btn("startBtn", "Start", (210, -560), (400, 140), "primary", K_START, "play"),
        btn("retryBtn", "Retry", (210, -560), (400, 140), "secondary", K_RETRY, "refresh", active=False),
        btn("acceptBtn", "Accept", (0, -375), (600, 130), "primary", K_ACCEPT, "check", active=False),
        btn("cancelBtn", "Cancel", (-210, -560), (400, 140), "ghost", K_CANCEL, "times", text_color=SOFT_WHITE),
    ])
    return node("CalibrationPanel", [stretch(), {"type": "CalibrationPanel"}],
                [dimmer(), window, blocker()])


def load_panel():
    bar = node("progressBar", [rect((0, -600), (800, 36)), image("track", raycast=False)], [
        node("bar", [stretch(), image("fill", raycast=False, fill=0)]),
        label("progressText", "0%", (0, -80), (300, 80), 44, color=CYAN),
    ])
    return node("GameLoadPanel", [stretch(), image("backdrop", color=NIGHT_HIGH), {"type": "GameLoadPanel"}], [
        node("disc", [rect((0, 260), (360, 360)), image("icon", raycast=False, outlineWidth=8, glowSize=70)]),
        icon("icon", "music", (0, 260), 170, CYAN),
        label("title", "Loading", (0, -10), (800, 140), 80, K_LOADING), bar])


def settlement_panel():
    stars = node("starList", [rect((0, 148), (700, 130))],
                 [node(f"star{i}", [rect((-280 + 140 * i, 0), (120, 120)), image("star", raycast=False)],
                       active=False) for i in range(5)])
    # The record note pops in over the score; its badge and its words scale together.
    record = node("recordText", [rect((0, -112), (300, 64)), image("badge", raycast=False),
                                 text("New record!", 34, NIGHT), translate(K_NEW_RECORD)], active=False)
    # Pushed down far enough that the diamond counter, shown over this screen, clears a long title.
    top = node("topArea", [rect((0, -520), (1080, 900), (0.5, 1), (0.5, 1))], [
        label("songText", "", (0, 345), (900, 100), 62),
        node("hardImg", [rect((0, 265), (220, 60)), image("badge", raycast=False, color=WHITE,
                                                         gradientColor=[1, 1, 1, 1], glowSize=16,
                                                         glowColor=[1, 1, 1, 0.3])]),
        stars,
        label("scoreText", "0", (0, 5), (800, 170), 130),
        node("progressBar", [rect((0, -180), (760, 24)), image("track", raycast=False)], [
            node("bar", [stretch(), image("fill", raycast=False, fill=0)]),
        ]),
        icon("diamondIcon", "diamond", (-84, -262), 60, CYAN),
        label("diamondText", "+0", (56, -262), (200, 90), 60, color=CYAN, align=3),
        record,
        particle("caidaiParticle", (0, 300)),
        particle("recordParticle", (0, -112)),
    ])
    # The song bars come in at -120 and -350 from the area's middle; the buttons (placed 170 or 330
    # below the area's bottom edge) stay under the lower one either way.
    bottom_anchor = {"amin": (0.5, 0), "amax": (0.5, 0)}
    bottom = node("bottomArea", [rect((0, 60), (1080, 760))], [
        node("backBtn", [rect((-416, -170), (150, 150), **bottom_anchor), image("icon"), button()],
             [icon("icon", "home", (0, 0), 74, CYAN)]),
        node("nextBtn", [rect((0, -170), (420, 140), **bottom_anchor), image("primary"), button()], [
            label("text", "Next", (-20, 0), (300, 96), 44, K_NEXT_SONG),
            icon("icon", "chevron-right", (160, 0), 50),
        ]),
        node("diamondNextBtn", [rect((0, -170), (420, 140), **bottom_anchor), image("primary"), button()], [
            icon("icon", "diamond", (-70, 0), 60),
            label("diamondText", "", (40, 0), (180, 90), 50, align=3),
        ], active=False),
        node("retryBtn", [rect((416, -170), (150, 150), **bottom_anchor), image("icon"), button()],
             [icon("icon", "refresh", (0, 0), 70, CYAN)]),
    ])
    fields = {"StyleImageList": ["ui/style_easy", "ui/style_normal", "ui/style_hard"]}
    return node("SettlementPanel", [stretch(), image("backdrop"), {"type": "SettlementPanel", "fields": fields}],
                [top, bottom])


def add_diamond_panel():
    window = node("Panel", [rect((0, 0), (900, 800)), image("panel")], [
        label("title", "More diamonds", (0, 295), (700, 110), 64, K_MORE_DIAMONDS),
        node("diamondBg", [rect((0, -20), (800, 500))], [
            node("halo", [rect((0, 135), (200, 200)), image("icon", raycast=False, glowSize=60)]),
            icon("diamond", "diamond", (0, 135), 110, CYAN),
            node("bg2", [rect((0, -145), (700, 280)), image("track", raycast=False, cornerRadius=48)], [
                label("reward", "+300", (0, 60), (400, 100), 64, color=CYAN),
                btn("videoBtn", "Watch a video", (0, -60), (520, 130), "primary", K_WATCH_VIDEO, "video-camera", 40),
            ]),
        ]),
        btn("closeBtn", "", (400, 350), (110, 110), "icon", glyph="times", text_color=CYAN),
    ])
    back = node("BackGround", [stretch(), image("dim"), button()])
    return node("AddDiamondPanel", [stretch(), {"type": "AddDiamondPanel"}], [back, window, blocker()])


def music_bar():
    stars = node("stars", [rect((-140, -52), (220, 40))],
                 [node(f"star{i}", [rect((-88 + 44 * i, 0), (38, 38)),
                                    image("star", raycast=False, glowSize=0, outlineWidth=2,
                                          outlineColor=rgb("feff00", 0.55))])
                  for i in range(5)])
    price = node("coinUnlockBtn", [rect((395, 0), (150, 90)), image("badge"), button(), button_scale()], [
        icon("icon", "diamond", (-40, 0), 36, NIGHT),
        label("diamondText", "", (18, 0), (90, 60), 34, color=NIGHT, align=3),
    ], active=False)
    bar = node("musicBar", [rect((0, 0), (960, 180)), {"type": "CanvasGroup"},
                            {"type": "MusicBar", "fields": {"StyleImageList": ["ui/cd_easy", "ui/cd_normal", "ui/cd_hard"],
                                                            "LikeSpritesList": ["heart-o", "heart"]}}], [
        node("bg", [stretch(), image("row"), button()]),
        node("cdBg", [rect((-375, 0), (160, 160)), image("disc", raycast=False)]),
        node("CDImg", [rect((-375, 0), (100, 100)), image("cover", raycast=False)]),
        label("songText", "", (-30, 34), (440, 64), 42, align=3),
        label("singerText", "", (-30, -8), (440, 46), 30, color=SOFT_WHITE, align=3),
        stars,
        node("mask", [stretch(), image("row", raycast=False, color=[0, 0, 0, 0.45], gradientColor=[1, 1, 1, 1],
                                       outlineWidth=0, glowSize=0)], active=False),
        node("hot", [rect((-300, 58), (96, 50)), image("badge", raycast=False, color=MAGENTA,
                                                      gradientColor=[1, 0.5, 0.3, 1], glowColor=rgb("ff01fe", 0.5))],
             [icon("icon", "fire", (0, 0), 42)], active=False),
        node("lockImg", [rect((280, 0), (70, 70)), image("icon", raycast=False, outlineColor=YELLOW,
                                                        glowColor=rgb("feff00", 0.4), glowSize=16)],
             [icon("icon", "lock", (0, 0), 36, YELLOW)], active=False),
        node("likeBtn", [rect((280, 0), (80, 80)), image("dim"), button(), button_scale()],
             [icon("Image", "heart-o", (0, 0), 48, MAGENTA)]),
        pressable(btn("startBtn", "Play", (395, 0), (150, 90), "primary", K_PLAY, font=34)),
        price,
        icon("loadImg", "circle-o-notch", (-375, 0), 64, CYAN),
        node("playBtn", [rect((-375, 0), (60, 60)), image("icon", color=[0.05, 0.02, 0.12, 0.45], glowSize=0,
                                                         outlineWidth=2), button(), button_scale()],
             [icon("icon", "play", (3, 0), 28, CYAN)]),
        node("stopBtn", [rect((-375, 0), (60, 60)), image("icon", color=[0.05, 0.02, 0.12, 0.45], glowSize=0,
                                                         outlineWidth=2), button(), button_scale()],
             [icon("icon", "pause", (0, 0), 28, CYAN)], active=False),
        # The preview's spectrum: columns copied from "column", growing up from the bottom edge.
        node("audioBar", [rect((95, -48), (256, 60)),
                          {"type": "AudioVisualization2D", "fields": {"uiWidth": 10, "uiDistance": 6, "HeightScale": 0.5,
                                                                      "UpLerp": 12}}],
             [node("column", [rect((0, 0), (10, 100)), image("fill", raycast=False, cornerRadius=5, glowSize=0)],
                   active=False)], active=False),
    ])
    # The loading spinner shows only while a preview loads.
    for child in bar["children"]:
        if child["name"] == "loadImg":
            child["active"] = False
    return bar


def tips():
    return node("Tips", [rect((0, -100), (760, 150)), image("secondary", raycast=False, color=NIGHT[:3] + [1],
                                                            glowSize=20), {"type": "CanvasGroup"}], [
        label("text", "No video is available right now", (0, 0), (660, 120), 38, K_NO_VIDEO)])


# ---- the home screen's panels -----------------------------------------------------------------
# Text keys of the Language table the home screens show.
KEY_HOME, KEY_SONGS, KEY_SKINS, KEY_PLAY, KEY_CHANGE, KEY_NOT_YET = 1001032, 1001033, 1001034, 1001035, 1001036, 1001037
DIM_ICON = [0.55, 0.52, 0.7, 0.85]  # a tab's icon while another tab is chosen
KEY_USE, KEY_IN_USE = 1001038, 1001039


def raw_image(color=WHITE, circular=False):
    return {"type": "RawImage", "fields": {"color": color, "raycastTarget": False, "circular": circular}}


def translated(name, key, pos, size=(600, 90), font=48, color=WHITE):
    return label(name, "", pos, size, font, key, color)


def home_background():
    # The stage's picture is square (the render texture's shape): it fills the portrait screen's
    # height and is cropped at the sides. The backdrop shows on the song tab, which hides it.
    return node("HomeBackground", [stretch(), {"type": "HomeBackground"}], [
        node("bg", [stretch(), image("backdrop", raycast=False, color=NIGHT[:3] + [1])]),
        node("3DTexture", [rect((0, 0), (1920, 1920)), raw_image()]),
    ])


def tab_button(name, key, glyph, x):
    # The chosen tab shows its lit card ("bg"), its icon ("logoImg") and its name; the others only
    # their dimmed icon ("logo_huiImg"), a little lower where the name would be.
    return node(name, [rect((x, 20), (340, 200)), image("dim"), button()], [
        node("bg", [rect((0, 0), (300, 176)), image("row", raycast=False, cornerRadius=48)]),
        icon("logoImg", glyph, (0, 30), 80, CYAN),
        icon("logo_huiImg", glyph, (0, 0), 80, DIM_ICON),
        translated("text", key, (0, -50), (280, 56), 36),
    ])


def home_bottom():
    # A card along the bottom edge whose lower corners and rim run off the screen.
    bar = node("Bottom", [rect((0, -40), (0, 260), (0, 0), (1, 0)), image("panel", cornerRadius=64, glowSize=40)], [
        tab_button("skinBtn", KEY_SKINS, "user", -360),
        tab_button("homeBtn", KEY_HOME, "home", 0),
        tab_button("musicBtn", KEY_SONGS, "music", 360),
    ])
    bar["components"][0]["fields"]["pivot"] = [0.5, 0]
    return node("HomeBottom", [stretch(), {"type": "HomeBottom"}], [bar])


def home_panel():
    # The record: a vinyl disc with the song's cover on it as a turning label, a rim round the
    # cover and the spindle hole in the middle.
    record = node("cdBg", [rect((0, 530), (500, 500)), image("disc", raycast=False, sprite="ui/cd_hard",
                                                            glowSize=40, outlineWidth=4)], [
        node("Mask", [rect((0, 0), (316, 316))], [
            node("cdImg", [rect((0, 0), (316, 316)), raw_image(circular=True)]),
        ]),
        node("coverRim", [rect((0, 0), (320, 320)), image("disc", raycast=False, color=CLEAR, outlineWidth=5,
                                                          outlineColor=rgb("01ffff", 0.7), glowSize=18,
                                                          glowColor=rgb("01ffff", 0.35))]),
        node("spindle", [rect((0, 0), (44, 44)), image("icon", raycast=False, color=NIGHT, glowSize=0,
                                                       outlineWidth=3, outlineColor=[1, 1, 1, 0.5])]),
    ])
    inform = node("SongInform", [stretch()], [
        record,
        label("songNameText", "", (0, 230), (900, 96), 64),
        label("singerNameText", "", (0, 150), (900, 60), 40, color=SOFT_WHITE),
    ], active=False)
    play = btn("playBtn", "Play", (-170, 10), (400, 150), "primary", KEY_PLAY, "play", 52)
    # The caption gets most of the width: "Change" is long in several languages.
    change = node("changeBtn", [rect((210, 10), (320, 150)), image("secondary"), button()], [
        icon("icon", "step-forward", (-106, 0), 54, WHITE),
        label("text", "Change", (38, 0), (200, 100), 42, KEY_CHANGE),
    ])
    return node("HomePanel", [stretch(), {"type": "HomePanel"}], [inform, play, change])


def empty_tab_panel():
    # Shown under a tab's own panel name while that screen is not in the build.
    return node("EmptyTabPanel", [stretch(), {"type": "EmptyTabPanel"}], [
        node("card", [rect((0, 200), (860, 700)), image("panel", raycast=False)], [
            node("ring", [rect((0, 170), (200, 200)), image("icon", raycast=False, outlineWidth=6, glowSize=50)]),
            icon("icon", "clock-o", (0, 170), 100, CYAN),
        ]),
        translated("title", KEY_SONGS, (0, 170), (760, 110), 72),
        translated("note", KEY_NOT_YET, (0, 20), (720, 180), 40, SOFT_WHITE),
    ])


SKIN_COUNT = 5


def skin_button(i, pos):
    # A tile holding a swatch of the skin's body colour ("icon", coloured by the screen); "lock"
    # darkens it and shows a padlock while the skin is locked.
    return node(f"skinBtn{i}", [rect(pos, (150, 150)), image("row", cornerRadius=38, glowSize=0), button()], [
        node("icon", [rect((0, 0), (100, 100)), image("cover", raycast=False, outlineWidth=4,
                                                      outlineColor=[1, 1, 1, 0.55])]),
        node("lock", [stretch(), image("row", raycast=False, cornerRadius=38, color=[0.03, 0.0, 0.08, 0.32],
                                       gradientColor=[1, 1, 1, 1], outlineWidth=0, glowSize=0)], [
            node("lockImg", [rect((46, 46), (56, 56)), image("icon", raycast=False, color=NIGHT, outlineWidth=3,
                                                            outlineColor=YELLOW, glowSize=12,
                                                            glowColor=rgb("feff00", 0.45))],
                 [icon("icon", "lock", (0, 0), 32, YELLOW)]),
        ]),
    ])


KEY_ALL_SONGS, KEY_HOT_SONGS, KEY_MY_SONGS = 1001110, 1001111, 1001112
# The song tab's list: from below the tabs down to the tab bar.
LIST_TOP, LIST_BOTTOM = 658, -740


def music_scroll_view():
    # One tab's list. The viewport takes the drags (a clear image); bars go under "Content".
    return node("musicScrollView", [stretch(), {"type": "MusicScrollView", "fields": {"Spacing": 24, "TopSpacing": 24}}], [
        node("Viewport", [stretch(), image("dim")], [
            node("Content", [rect((0, 0), (1080, 0), (0.5, 1), (0.5, 1))]),
        ]),
    ])


def skin_panel():
    # The runner stands in the middle of the screen (the stage camera's lower, nearer place for this
    # tab), the role's name over it and the round role arrows beside it; a card between its feet
    # and the tab bar holds the skins in a row and, under them, the use button, the price or the
    # in-use mark.
    xs = [-392 + 196 * i for i in range(SKIN_COUNT)]
    row, action = 58, (0, -94)
    # Drawn over the tiles (it takes no touches): the ring round the skin in use and its tick.
    in_use_ring = node("selectCircle", [rect((xs[0], row), (172, 172)),
                                        image("row", raycast=False, cornerRadius=46, color=CLEAR, outlineWidth=6,
                                              outlineColor=CYAN, glowSize=24, glowColor=rgb("01ffff", 0.6))], [
        node("tick", [rect((-62, 62), (48, 48)), image("icon", raycast=False, color=CYAN, gradientColor=[1, 1, 1, 1],
                                                      outlineWidth=0, glowSize=10)],
             [icon("icon", "check", (0, 0), 28, NIGHT)]),
    ])
    price = node("unlockButton", [rect(action, (400, 92)), image("badge"), button()], [
        icon("diamond", "diamond", (-62, 0), 48, NIGHT),
        label("text", "", (58, 0), (160, 76), 50, color=NIGHT, align=3),
    ])
    using = node("using", [rect(action, (400, 92)), image("ghost", raycast=False, outlineColor=rgb("01ffff", 0.5))], [
        icon("icon", "check", (-150, 0), 40, CYAN),
        label("text", "", (31, 0), (284, 68), 44, KEY_IN_USE, CYAN),
    ])
    skins = node("skinButtonBg", [rect((0, 386), (1040, 296), (0.5, 0), (0.5, 0)),
                                  image("panel", raycast=False, cornerRadius=48, glowSize=30)],
                 [skin_button(i, (x, row)) for i, x in enumerate(xs)] + [
        in_use_ring,
        # Under the skin viewed: a short lit bar.
        node("selectTriangle", [rect((xs[0], -36), (64, 12)), image("fill", raycast=False, color=YELLOW,
                                                                    gradientColor=[1, 0.62, 0.1, 1],
                                                                    glowColor=rgb("feff00", 0.6), glowSize=14)]),
        btn("useButton", "Use", action, (400, 92), "primary", KEY_USE, "check", 44),
        price,
        using,
    ])
    fields = {"SkinBtnArr": [f"skinButtonBg/skinBtn{i}" for i in range(SKIN_COUNT)]}
    return node("SkinPanel", [stretch(), {"type": "SkinPanel", "fields": fields}], [
        label("roleNameText", "", (0, 430), (700, 110), 72),
        btn("preBtn", "", (-420, -170), (140, 140), "icon", glyph="chevron-left", text_color=CYAN),
        btn("nextBtn", "", (420, -170), (140, 140), "icon", glyph="chevron-right", text_color=CYAN),
        skins,
    ])


def music_panel():
    def tab(name, caption, key, glyph, x):
        return btn(name, caption, (x, 0), (320, 110), "ghost", key, glyph, 40)
    # The tabs' strip is drawn over the list (its backdrop hides bars scrolled up under it).
    top = node("top", [rect((0, 743), (1080, 150))], [
        node("bg", [rect((0, 60), (1080, 300)), image("backdrop", color=NIGHT[:3] + [1])]),
        node("line", [rect((0, -88), (1000, 4)), image("fill", raycast=False, glowSize=10, color=rgb("01ffff", 0.5))]),
        node("light", [rect((-340, 0), (320, 110)), image("primary", raycast=False)]),
        tab("allMusicBtn", "All", KEY_ALL_SONGS, "music", -340),
        tab("hotMusicBtn", "Hot", KEY_HOT_SONGS, "fire", 0),
        tab("myMusicBtn", "Mine", KEY_MY_SONGS, "heart", 340),
    ])
    bottom = node("bottom", [rect((0, (LIST_TOP + LIST_BOTTOM) / 2), (1080, LIST_TOP - LIST_BOTTOM))])
    return node("MusicPanel", [stretch(), {"type": "MusicPanel", "fields": {
        "BtnSprites": [[1, 1, 1, 0.04], [1, 1, 1, 0]]}}], [bottom, top])


def input_field(name, placeholder, pos, size, limit, password=False, font=48):
    """A one-line text box: a tap gives it the keyboard; "Text" shows what is typed (and the caret),
    "Placeholder" the hint while it is empty."""
    w, h = size
    return node(name, [rect(pos, size), image("track", color=[0.06, 0.02, 0.16, 0.9], outlineColor=CYAN,
                                                outlineWidth=3, glowSize=18, glowColor=rgb("01ffff", 0.35)),
                       {"type": "InputField", "fields": {"characterLimit": limit, "password": password}}], [
        node("Text", [rect((0, 0), (w - h * 0.6, h * 0.7)),
                      text("", font, WHITE, align=3, fit=False)]),
        node("Placeholder", [rect((0, 0), (w - h * 0.6, h * 0.7)), text(placeholder, round(font * 0.8), SOFT_WHITE,
                                                                       align=3)]),
    ])


def test_panel():
    # The hidden developer screen: a prompt for the access code, then the tools behind it. No popping
    # window: its parts sit directly under the screen at the paths its code names.
    prompt = node("PassWord", [rect((0, -20), (860, 700))], [
        icon("lock", "lock", (0, 250), 90, CYAN),
        label("userId", "", (0, 130), (820, 70), 36, color=SOFT_WHITE),
        input_field("InputField", "Access code", (0, 0), (720, 130), 32, password=True),
        btn("okBtn", "OK", (0, -170), (360, 130), "primary", glyph="check"),
    ])
    # An address is one long word: it wraps between its letters at full size rather than shrinking.
    def address(name, y):
        return node(name, [rect((0, y), (820, 150)), text("", 32, SOFT_WHITE, align=3, fit=False)])
    content = node("Content", [stretch()], [
        address("musicTableText", 380),
        address("configTableText", 210),
        btn("addDiamondBtn", "+1000", (0, 20), (560, 130), "primary", glyph="diamond"),
        btn("clearDiamondBtn", "Clear diamonds", (0, -150), (560, 130), "secondary", glyph="times", text_color=CYAN),
        btn("fpsBtn", "Frame rate", (0, -320), (560, 130), "secondary", glyph="tachometer", text_color=CYAN),
    ])
    tools = node("ScrollView", [rect((0, -60), (860, 1100))], [node("Viewport", [stretch()], [content])],
                 active=False)
    return node("TestPanel", [stretch(), {"type": "TestPanel", "fields": {"PanelPath": ""}}], [
        dimmer(),
        node("card", [rect((0, 0), (940, 1400)), image("panel")]),
        icon("icon", "sliders", (-340, 610), 70, CYAN),
        label("version", "", (0, 610), (480, 80), 44, color=CYAN),
        btn("closeBtn", "", (370, 610), (110, 110), "icon", glyph="times", text_color=CYAN),
        prompt,
        tools,
        blocker(),
    ])


# ---- the framework's basic interface assets (labels "UI" and "Basic") ---------------------------
CANVASES = ("Canvas_Cache", "Canvas_Low", "Canvas_Mid", "Canvas_Height", "Canvas_Top", "Canvas_Notice")


def ui_basic():
    """The framework interface manager's templates: its camera, the event system's node, the loading
    overlay and the six canvases (set up from the canvas table when they are made)."""
    scaler = {"type": "CanvasScaler", "fields": {"referenceResolution": [1080, 1920], "matchWidthOrHeight": 0}}
    trees = [node("UICamera", []), node("EventSystem", [])]
    trees.append(node("UILoadingTips", [stretch(), {"type": "Canvas", "fields": {"sortingOrder": 2000}}, scaler,
                                        {"type": "CanvasGroup"}, {"type": "UILoadingTips"}], [
        node("Panel", [stretch(), image("dim", color=NIGHT[:3] + [0.6])], [
            icon("Img_Loading", "circle-o-notch", (0, 0), 140, CYAN),
        ]),
    ]))
    for name in CANVASES:
        trees.append(node(name, [stretch(), {"type": "Canvas"}, scaler, {"type": "UICanvas"}]))
    return trees


def write(folder, tree):
    path = ROOT / "assets" / "templates" / folder / (tree["name"] + ".json")
    path.write_text(json.dumps(tree, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")


def main():
    for tree in (settlement_panel(), revival_panel(), setting_panel(), calibration_panel(), load_panel(),
                 add_diamond_panel(), test_panel()):
        write("PanelFab", tree)
    for tree in (music_bar(), tips()):
        write("UIFab", tree)
    for tree in (home_background(), home_bottom(), home_panel(), skin_panel()):
        write("PanelFab", tree)
    write("UIFab", empty_tab_panel())
    write("UIFab", music_scroll_view())
    write("PanelFab", music_panel())
    (ROOT / "assets" / "templates" / "UIBasic").mkdir(exist_ok=True)
    for tree in ui_basic():
        write("UIBasic", tree)
    # The grey-image material the framework greys buttons and pictures out with.
    gray = {"floats": {"_Saturation": 0.0}, "colors": {"_Color": [0.6, 0.6, 0.6, 1]}}
    (ROOT / "assets" / "ui_basic").mkdir(exist_ok=True)
    (ROOT / "assets" / "ui_basic" / "UIGray.json").write_text(json.dumps(gray) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
