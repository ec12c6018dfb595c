"""The game's sounds, synthesised sample by sample from a fixed seed."""

import math
import random
import struct
import wave

RATE = 44100


def _write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = 0.89 / peak
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * gain * 32767))) for s in samples))


def _env(t, length, attack=0.005, release=0.05):
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def stone_crush(path):
    rnd = random.Random(11)
    n = int(RATE * 0.34)
    out = []
    low = 0.0
    for i in range(n):
        t = i / RATE
        noise = rnd.uniform(-1, 1)
        low += (noise - low) * 0.18
        crackle = noise if rnd.random() < 0.08 * math.exp(-t * 12) + 0.01 else 0.0
        thump = math.sin(2 * math.pi * (90 - 60 * t) * t) * math.exp(-t * 18)
        out.append((0.8 * low * math.exp(-t * 11) + 0.35 * crackle + 0.7 * thump) * _env(t, n / RATE, 0.002, 0.03))
    _write_wav(path, out)


def fail(path):
    n = int(RATE * 0.75)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 392 * (0.25 ** (t / 0.75)) * (1 + 0.02 * math.sin(2 * math.pi * 7 * t))
        phase += 2 * math.pi * f / RATE
        tone = 0.6 * math.sin(phase) + 0.25 * math.sin(2 * phase) + 0.12 * math.sin(3 * phase)
        out.append(tone * _env(t, n / RATE, 0.01, 0.2))
    _write_wav(path, out)


def jump(path):
    n = int(RATE * 0.2)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 330 + 900 * (t / 0.2) ** 0.6
        phase += 2 * math.pi * f / RATE
        tri = 2 / math.pi * math.asin(math.sin(phase))
        out.append(tri * _env(t, n / RATE, 0.004, 0.08))
    _write_wav(path, out)


def button(path):
    n = int(RATE * 0.09)
    out = []
    for i in range(n):
        t = i / RATE
        f = 1046.5
        tone = math.sin(2 * math.pi * f * t) + 0.4 * math.sin(2 * math.pi * 2 * f * t) * math.exp(-t * 60)
        out.append(tone * math.exp(-t * 38) * _env(t, n / RATE, 0.001, 0.01))
    _write_wav(path, out)


# The music: 16 bars at 120 beats a minute, a bright pentatonic tune over a walking bass. Every
# note is written at its time modulo the loop's length, so tails carry over into the start and
# the loop has no seam. The last bar ends on a rest of one beat: MP3 decoders that do not trim
# the encoder's delay and padding (libsndfile does not) add a fraction of a second of silence
# at the loop point, which the rest hides.

BPM = 120
BEAT = 60.0 / BPM
BARS = 16
CHORDS = ["C", "Am", "F", "G", "C", "Am", "Dm", "G", "F", "G", "Em", "Am", "F", "G", "C", "C"]
ROOTS = {"C": 48, "Am": 45, "F": 41, "G": 43, "Dm": 38, "Em": 40}
TRIADS = {"C": (60, 64, 67), "Am": (57, 60, 64), "F": (57, 60, 65), "G": (59, 62, 67), "Dm": (57, 62, 65),
          "Em": (55, 59, 64)}
SCALE = [72, 74, 76, 79, 81, 84]


def _freq(note):
    return 440.0 * 2 ** ((note - 69) / 12.0)


def _melody():
    rnd = random.Random(7)
    notes = []
    idx = 2
    for bar in range(BARS):
        pattern = rnd.choice([(1, 0.5, 0.5, 1, 1), (0.5, 0.5, 1, 0.5, 0.5, 1), (1.5, 0.5, 1, 1), (2, 1, 1)])
        t = bar * 4 * BEAT
        for length in pattern:
            idx = max(0, min(len(SCALE) - 1, idx + rnd.choice((-2, -1, -1, 1, 1, 2, 0))))
            if bar % 4 == 3 and length >= 1.5:
                idx = 0
            notes.append((t, length * BEAT, SCALE[idx]))
            t += length * BEAT
    return notes


def music(path):
    total = int(round(BARS * 4 * BEAT * RATE))
    buf = [0.0] * total
    rnd = random.Random(3)

    def add(start, length, render, level):
        first = int(round(start * RATE))
        count = int(length * RATE)
        for i in range(count):
            buf[(first + i) % total] += level * render(i / RATE, length)

    def pluck(freq):
        w = 2 * math.pi * freq

        def render(t, length):
            return (math.sin(w * t) + 0.3 * math.sin(2 * w * t)) * math.exp(-t * 5) * _env(t, length, 0.004, 0.04)
        return render

    def bass(freq):
        w = 2 * math.pi * freq

        def render(t, length):
            return 2 / math.pi * math.asin(math.sin(w * t)) * math.exp(-t * 2.5) * _env(t, length, 0.006, 0.05)
        return render

    def pad(freq):
        w = 2 * math.pi * freq

        def render(t, length):
            swell = min(1.0, t / 0.25)
            return (math.sin(w * t) + 0.2 * math.sin(3 * w * t)) * swell * _env(t, length, 0.01, 0.3)
        return render

    def hat(t, length):
        return rnd.uniform(-1, 1) * math.exp(-t * 70)

    end = (BARS * 4 - 1) * BEAT
    for bar, chord in enumerate(CHORDS):
        start = bar * 4 * BEAT
        last = bar == BARS - 1
        for note in TRIADS[chord]:
            add(start, (3 if last else 4) * BEAT, pad(_freq(note)), 0.06)
        root = ROOTS[chord]
        for beat, step in enumerate((0, 7, 12, 7)[:3 if last else 4]):
            add(start + beat * BEAT, BEAT * 0.95, bass(_freq(root + step)), 0.32)
        for eighth in range(6 if last else 8):
            add(start + eighth * BEAT / 2, 0.06, hat, 0.05 if eighth % 2 else 0.09)
    for start, length, note in _melody():
        if start < end:
            add(start, min(length + 0.3, end - start), pluck(_freq(note)), 0.26)
    _write_wav(path, buf)


EFFECTS = {
    "SoundEffect_Play_StoneCrush": stone_crush,
    "SoundEffect_Play_fail": fail,
    "SoundEffect_Play_Jump": jump,
    "SoundEffect_UI_Button": button,
}
