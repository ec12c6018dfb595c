#!/usr/bin/python3
"""Makes the game's resources: pictures, screen layouts, the statistics font and the sounds.

    tools/asset_gen/asset_gen.py [OUT_DIR]      (default: Resources/ at the project root)

Everything is drawn or synthesised here from fixed numbers and fixed seeds; the output is
committed, so the game never needs this program. Rerunning it reproduces the committed files:
the PNG, JSON and .fnt files byte for byte (our own encoder, no time stamps), the JPEG and MP3
files with the same decoded content (tools/asset_gen/verify.sh compares both ways).

Needs Debian 12 packages: python3 (standard library only), imagemagick (the JPEG share picture),
sox and libsox-fmt-mp3 (MP3 encoding):
    apt-get install -y --no-install-recommends python3 imagemagick sox libsox-fmt-mp3
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import art  # noqa: E402
import bitmap_font  # noqa: E402
import layouts  # noqa: E402
import sound  # noqa: E402
from raster import encode_png  # noqa: E402

# Deterministic encoder settings: 44100 Hz mono (the shorter encoder delay of MPEG-1 keeps the
# effects prompt); constant bit rates.
MUSIC_KBPS = 48
EFFECT_KBPS = 64
JPEG_QUALITY = 85


def tool(name):
    """Prefer the distribution's own binary over wrappers earlier on the PATH."""
    path = os.path.join("/usr/bin", name)
    return path if os.path.exists(path) else name


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def images():
    hero = art.draw_hero(78)
    out = {
        "anm_play_player.png": hero,
        "img_play_platform.png": art.draw_platform(),
        "img_play_block.png": art.draw_block(),
        "img_play_enemy_1.png": art.draw_spike(),
        "img_play_enemy_2.png": art.draw_walker(),
        "img_play_enemy_3.png": art.draw_crate(),
        "img_play_enemy_4.png": art.draw_spike_row(3),
        "img_play_enemy_5.png": art.draw_spike_row(4),
        "game_celling.png": art.draw_ceiling(),
        "ui_game_button_background.png": art.draw_hint_backing(),
        "ui_game_button_stop.png": art.draw_stop(),
        "ui_start_button_sound_normal.png": art.draw_sound_button(True),
        "ui_start_button_sound_unable.png": art.draw_sound_button(False),
        "ui_start_button_ranking.png": art.draw_ranking_button(),
        "ui_start_button_joystick.png": art.draw_more_games_button(),
        "ui_start_image_tap.png": art.draw_tap_image(),
        "ui_start_image_hero.png": art.draw_hero(320),
        "ui_normal_button_pause.png": art.draw_pause_button(),
        "ui_pause_button_continue.png": art.draw_wide_button(art.TEAL, art.TEAL_DARK),
        "ui_pause_button_return.png": art.draw_return_button(),
        "ui_end_button_retry.png": art.draw_wide_button(art.SUN, art.SUN_DEEP),
        "ui_end_button_share.png": art.draw_share_button(),
        "ui_end_button_rate.png": art.draw_rate_button(),
        "ui_rate_button_red.png": art.draw_rate_choice(art.CORAL, art.CORAL_DEEP),
        "ui_rate_button_dark.png": art.draw_rate_choice(art.INK, art.PLUM),
        "ui_rate_image_stars.png": art.draw_stars(),
        "ui_panel_card.png": art.draw_card(1120, 1100),
        "ui_panel_wide.png": art.draw_card(1120, 600),
    }
    for n, piece in art.draw_shards(hero).items():
        out["eff_play_slice%d.png" % n] = piece
    for i in range(1, 4):
        out["ui_background_A%d.png" % i] = art.draw_background_a(i)
        out["ui_background_B%d.png" % i] = art.draw_background_b(i)
    for step in range(6):
        out["ui_game_button_down%s.png" % ("" if step == 0 else step + 1)] = art.draw_down_frame(step)
        out["ui_game_button_jump%d.png" % (step + 1)] = art.draw_jump_frame(step)
    return out


def make_images(root):
    for name, canvas in sorted(images().items()):
        write(os.path.join(root, "resource", "image", name), encode_png(canvas))


def make_share_picture(root, work):
    png = os.path.join(work, "share.png")
    write(png, encode_png(art.draw_share_picture()))
    subprocess.run([tool("convert"), png, "-strip", "-sampling-factor", "4:2:0", "-quality", str(JPEG_QUALITY),
                    "-interlace", "none", os.path.join(root, "img_play_share.jpg")], check=True)


def make_font(root):
    page, text = bitmap_font.build("state_text_font.png")
    write(os.path.join(root, "font", "state_text_font.png"), encode_png(page))
    write(os.path.join(root, "font", "state_text_font.fnt"), text.encode("ascii"))


def make_layouts(root):
    for screen, build in layouts.SCREENS.items():
        for number in (1, 2, 3):
            text = json.dumps(build(number), indent=1, ensure_ascii=False) + "\n"
            write(os.path.join(root, "layer", "%s%d.json" % (screen, number)), text.encode("utf-8"))


def encode_mp3(wav, mp3, kbps):
    os.makedirs(os.path.dirname(mp3), exist_ok=True)
    subprocess.run([tool("sox"), "--no-show-progress", wav, "-C", str(kbps), mp3], check=True)


def make_sounds(root, work):
    for name, synth in sorted(sound.EFFECTS.items()):
        wav = os.path.join(work, name + ".wav")
        synth(wav)
        encode_mp3(wav, os.path.join(root, "sound", name + ".mp3"), EFFECT_KBPS)
    wav = os.path.join(work, "Music_BG.wav")
    sound.music(wav)
    encode_mp3(wav, os.path.join(root, "sound", "Music_BG.mp3"), MUSIC_KBPS)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "Resources")
    root = os.path.abspath(root)
    work = tempfile.mkdtemp(prefix="asset_gen.")
    try:
        make_layouts(root)
        make_font(root)
        make_images(root)
        make_share_picture(root, work)
        make_sounds(root, work)
    finally:
        shutil.rmtree(work)
    print(root)


if __name__ == "__main__":
    main()
