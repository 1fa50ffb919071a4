#!/usr/bin/env python3
"""Writes the game's five sound effects as 16-bit mono WAV files.

Each effect is a few sine partials under a short envelope, so the output is identical on every
run and machine. The file stem is the effect's name, which is how the sound manager finds it.

    tools/make_sounds.py [output folder]      (default: assets/sounds next to this tool)
"""

import math
import pathlib
import struct
import sys
import wave

RATE = 22050


def tone(freq, start, length, amp, decay):
    """A sine partial starting at `start` seconds, fading out exponentially over `length`."""
    return (freq, start, length, amp, decay)


def render(duration, partials, attack=0.002):
    frames = int(duration * RATE)
    out = []
    for i in range(frames):
        t = i / RATE
        v = 0.0
        for freq, start, length, amp, decay in partials:
            local = t - start
            if local < 0.0 or local > length:
                continue
            env = min(1.0, local / attack) * math.exp(-decay * local)
            # Fade the last 5 ms so a partial never ends in a click.
            env *= min(1.0, (length - local) / 0.005)
            v += amp * env * math.sin(2.0 * math.pi * freq * local)
        out.append(max(-1.0, min(1.0, v)))
    return out


def effects():
    return {
        # A dry, short button click.
        "Button": render(0.05, [tone(1800, 0, 0.05, 0.5, 120), tone(3600, 0, 0.02, 0.2, 200)], attack=0.0005),
        # A two-note chime as points are counted.
        "AddScore": render(0.40, [tone(1046.5, 0, 0.25, 0.35, 12), tone(2093, 0, 0.25, 0.1, 16),
                                  tone(1568, 0.12, 0.28, 0.35, 10), tone(3136, 0.12, 0.28, 0.1, 14)]),
        # A rising sparkle of bright notes for a diamond.
        "GetDiamond": render(0.50, [tone(2093 * 2 ** (k / 4), k * 0.06, 0.5 - k * 0.06, 0.22, 14)
                                    for k in range(6)]),
        # A bell-like star: a low fundamental with an inharmonic shimmer.
        "ShowStar": render(0.60, [tone(880, 0, 0.6, 0.35, 6), tone(880 * 2.76, 0, 0.4, 0.15, 10),
                                  tone(880 * 5.4, 0, 0.2, 0.08, 18), tone(1320, 0.03, 0.5, 0.15, 8)]),
        # A clock tick for the countdown.
        "TimeCunt": render(0.08, [tone(1200, 0, 0.08, 0.45, 70), tone(600, 0, 0.04, 0.3, 90)], attack=0.0005),
    }


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))


def main():
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "assets" / "sounds"
    folder.mkdir(parents=True, exist_ok=True)
    for name, samples in effects().items():
        path = folder / (name + ".wav")
        write(path, samples)
        print(f"{path}: {len(samples) / RATE:.2f} s, {path.stat().st_size} bytes")


if __name__ == "__main__":
    main()
