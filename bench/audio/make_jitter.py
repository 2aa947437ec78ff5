#!/usr/bin/env python3
"""make_jitter.py TEXT WPM JITTER OUT.wav [SEED]

Keys TEXT (UTF-8, Latin or Cyrillic) into a timeline of marks and spaces at WPM (PARIS timing,
one unit = 1.2 / WPM s), moves every element's length by a uniform random amount of up to
±JITTER units (0.1 = ±10 % of a unit), and renders it as a 650 Hz tone with 5 ms raised-cosine
edges, 8 kHz 16-bit mono, with 1 s of silence before and after.
"""
import array
import math
import random
import sys
import wave

from morse_tables import ALL

RATE = 8000
PITCH_HZ = 650.0
EDGE_SECONDS = 0.005


def timeline(text, unit, jitter, rng):
    runs = []  # (key down, seconds)

    def run(down, units):
        runs.append((down, max(0.2, units + rng.uniform(-jitter, jitter)) * unit))

    words = text.upper().split()
    for w, word in enumerate(words):
        if w:
            run(False, 7)
        for c, char in enumerate(word):
            if c:
                run(False, 3)
            code = ALL[char]
            for e, element in enumerate(code):
                if e:
                    run(False, 1)
                run(True, 1 if element == "." else 3)
    return runs


def render(runs):
    samples = [0.0] * RATE
    phase = 0.0
    step = 2 * math.pi * PITCH_HZ / RATE
    edge = int(EDGE_SECONDS * RATE)
    for down, seconds in runs:
        n = int(round(seconds * RATE))
        for i in range(n):
            gain = 0.0
            if down:
                ramp = min(i, n - 1 - i)
                gain = 1.0 if ramp >= edge else 0.5 - 0.5 * math.cos(math.pi * ramp / edge)
            samples.append(0.5 * gain * math.sin(phase))
            phase += step
    samples.extend([0.0] * RATE)
    return samples


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    text, wpm, jitter, out = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    rng = random.Random(int(sys.argv[5]) if len(sys.argv) == 6 else 1)
    samples = render(timeline(text, 1.2 / wpm, jitter, rng))
    data = array.array("h", (int(round(x * 32767)) for x in samples))
    if sys.byteorder == "big":
        data.byteswap()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


if __name__ == "__main__":
    main()
