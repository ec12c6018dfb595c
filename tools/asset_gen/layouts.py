"""The twelve screen layouts in the UI editor's JSON form (current format, version >= 250).

Three layout classes: 1 = 640 wide (960..1180 high), 2 = 960 wide (1708..1920), 3 = 1536 x 2048.
The screen height varies within a class, so every widget under the full-screen root is placed
by percent; groups that must stay together (a card and what is on it) are a panel placed by
percent with its contents placed inside it. Pictures are drawn at the 1536 layout's size and
shown at UI scale 0.5, 0.75 and 1.0; label sizes at the root grow 1, 1.5 and 2 times. Only
buttons take touches (and the rate prompt's root, which blocks the screen under it); widgets
that start hidden take none.
"""

from art import CORAL, CREAM, INK, PLUM, SUN_DEEP, TEAL_DARK, WHITE

VERSION = "1.6.0.0"
IMAGES = "../resource/image/"
FONT = "JLinXin regular"

CLASSES = {
    1: {"width": 640, "height": 1180, "ui": 0.5, "text": 1.0},
    2: {"width": 960, "height": 1920, "ui": 0.75, "text": 1.5},
    3: {"width": 1536, "height": 2048, "ui": 1.0, "text": 2.0},
}


def image_ref(name):
    return {"resourceType": 0, "path": IMAGES + name} if name else {"resourceType": 0, "path": ""}


def color(options, rgb):
    options["colorR"], options["colorG"], options["colorB"] = rgb[0], rgb[1], rgb[2]
    return options


def place(options, at):
    """at = ("%", x, y) for percent of the parent, or (x, y) in the parent's points."""
    if at[0] == "%":
        options.update({"positionType": 1, "positionPercentX": at[1], "positionPercentY": at[2]})
    else:
        options.update({"positionType": 0, "x": float(at[0]), "y": float(at[1])})
    return options


def widget(classname, options, children=()):
    return {"classname": classname, "options": options, "children": list(children)}


def label(name, text, size, at, rgb, z=0, visible=True, area=None):
    options = {"name": name, "touchAble": False, "text": text, "fontName": FONT, "fontSize": int(round(size)),
               "ZOrder": z}
    if not visible:
        options["visible"] = False
    if area:
        options.update({"ignoreSize": False, "width": float(area[0]), "height": float(area[1]),
                        "areaWidth": float(area[0]), "areaHeight": float(area[1]), "hAlignment": 1, "vAlignment": 1})
    return widget("Label", color(place(options, at), rgb))


def button(name, image, at, scale, z=1, touchable=True, visible=True, children=()):
    options = {"name": name, "touchAble": touchable, "scaleX": scale, "scaleY": scale, "ZOrder": z,
               "normalData": image_ref(image), "pressedData": image_ref(None), "disabledData": image_ref(None)}
    if not visible:
        options["visible"] = False
    return widget("Button", place(options, at), children)


def image_view(name, image, at, scale=1.0, z=0):
    options = {"name": name, "touchAble": False, "scaleX": scale, "scaleY": scale, "ZOrder": z,
               "fileNameData": image_ref(image)}
    return widget("ImageView", place(options, at))


def panel(name, size, at, scale, children, z=0, visible=True):
    """A transparent group: its children are placed in its own points (origin bottom left)."""
    options = {"name": name, "touchAble": False, "colorType": 0, "width": float(size[0]), "height": float(size[1]),
               "scaleX": scale, "scaleY": scale, "anchorPointX": 0.5, "anchorPointY": 0.5, "ZOrder": z}
    if not visible:
        options["visible"] = False
    return widget("Layout", place(options, at), children)


def root(children, dim=None, touchable=False):
    options = {"name": "root", "adaptScreen": True, "touchAble": touchable, "clipAble": False, "layoutType": 0,
               "anchorPointX": 0.0, "anchorPointY": 0.0}
    if dim:
        options.update({"colorType": 1, "bgColorR": dim[0], "bgColorG": dim[1], "bgColorB": dim[2],
                        "bgColorOpacity": dim[3]})
    else:
        options["colorType"] = 0
    return widget("Layout", options, children)


def document(layout, tree):
    c = CLASSES[layout]
    return {"version": VERSION, "designWidth": float(c["width"]), "designHeight": float(c["height"]),
            "textures": [], "widgetTree": tree, "animation": {"actionlist": []}}


def start(layout):
    ui, t = CLASSES[layout]["ui"], CLASSES[layout]["text"]
    quit_card = panel("ui_start_panel_quit", (1120, 600), ("%", 0.5, 0.5), ui, [
        image_view("ui_start_image_quit", "ui_panel_wide.png", (560, 300)),
        label(" QUIT GAME?", " QUIT GAME?", 84, (560, 420), INK, 1, visible=False),
        label("YES", "YES", 72, (350, 180), CORAL, 1, visible=False),
        label("NO", "NO", 72, (770, 180), TEAL_DARK, 1, visible=False),
    ], z=5, visible=False)
    return document(layout, root([
        label("BEST SCORE", "BEST SCORE", 34 * t, ("%", 0.5, 0.835), INK),
        label("25", "0", 84 * t, ("%", 0.5, 0.77), INK),
        image_view("ui_start_image_hero", "ui_start_image_hero.png", ("%", 0.5, 0.575), ui),
        image_view("ui_start_image_tap to play", "ui_start_image_tap.png", ("%", 0.5, 0.38), ui),
        label("TAP TO PLAY", "TAP TO PLAY", 44 * t, ("%", 0.5, 0.285), INK),
        button("ui_start_button_ranking list", "ui_start_button_ranking.png", ("%", 0.25, 0.13), ui),
        button("ui_start_button_joystick", "ui_start_button_joystick.png", ("%", 0.5, 0.13), ui),
        button("ui_start_button_sound", "ui_start_button_sound_normal.png", ("%", 0.75, 0.13), ui),
        quit_card,
    ]))


def play(layout):
    ui, t = CLASSES[layout]["ui"], CLASSES[layout]["text"]
    return document(layout, root([
        label("25", "0", 96 * t, ("%", 0.5, 0.86), INK),
        button("ui_normal_button_pause", "ui_normal_button_pause.png", ("%", 0.88, 0.875), ui, z=2),
        button("ui_pause_button_continue", "ui_pause_button_continue.png", ("%", 0.5, 0.56), ui, z=3,
               touchable=False, visible=False,
               children=[label("CONTINUE", "CONTINUE", 84, (0, 6), WHITE, 1)]),
        button("ui_pause_button_return", "ui_pause_button_return.png", ("%", 0.5, 0.42), ui, z=3,
               touchable=False, visible=False),
        button("Button_left", None, ("%", 0.25, 0.125), ui, z=0, touchable=False),
        button("Button_right", None, ("%", 0.75, 0.125), ui, z=0, touchable=False),
    ]))


def end(layout):
    ui, t = CLASSES[layout]["ui"], CLASSES[layout]["text"]
    card = panel("ui_end_panel_result", (1120, 1100), ("%", 0.5, 0.55), ui, [
        image_view("ui_end_image_card", "ui_panel_card.png", (560, 550)),
        label("SCORE", "SCORE", 72, (560, 960), CORAL, 1),
        label("25", "0", 200, (560, 810), INK, 1),
        label("BEST SCORE", "BEST SCORE", 60, (560, 640), TEAL_DARK, 1),
        label("120", "0", 120, (560, 535), INK, 1),
        button("ui_end_button_retry", "ui_end_button_retry.png", (560, 250), 1.0, z=2,
               children=[label("RETRY", "RETRY", 84, (0, 6), INK, 1)]),
    ], z=1)
    return document(layout, root([
        label("GAME OVER", "GAME OVER", 72 * t, ("%", 0.5, 0.9), WHITE, 2),
        card,
        button("ui_end_button_share", "ui_end_button_share.png", ("%", 0.36, 0.175), ui, z=2),
        button("ui_end_button_rate us", "ui_end_button_rate.png", ("%", 0.64, 0.175), ui, z=2),
        label("SHARE", "SHARE", 30 * t, ("%", 0.36, 0.09), WHITE, 2),
        label("RATE US", "RATE US", 30 * t, ("%", 0.64, 0.09), WHITE, 2),
    ], dim=(INK[0], INK[1], INK[2], 120)))


def rate(layout):
    ui = CLASSES[layout]["ui"]
    card = panel("ui_rate_panel_card", (1120, 1000), ("%", 0.5, 0.5), ui, [
        image_view("ui_rate_image_card", "ui_panel_card.png", (560, 500)),
        image_view("ui_rate_image_stars", "ui_rate_image_stars.png", (560, 850), 1.0, 1),
        label("words", "Having fun on the way home? If you like it, give us five stars!", 60, (560, 630), INK, 1,
              area=(960, 240)),
        button("ui_rate_button_red", "ui_rate_button_red.png", (560, 380), 1.0, z=2,
               children=[label("Yeah, I like it!", "Yeah, I like it!", 64, (0, 6), WHITE, 1)]),
        button("ui_rate_button_dark", "ui_rate_button_dark.png", (560, 170), 1.0, z=2,
               children=[label("Maybe, next time.", "Maybe, next time.", 60, (0, 6), WHITE, 1)]),
    ], z=1)
    # The root fills the screen and takes touches, so that a tap beside the prompt does not
    # reach the start screen under it.
    return document(layout, root([card], dim=(20, 28, 48, 150), touchable=True))


SCREENS = {"start": start, "play": play, "end": end, "rate": rate}
