#!/usr/bin/env python3
"""add_noise.py CLEAN.wav SNR_DB OUT.wav [SEED]

Adds white Gaussian noise to a clean CW recording at a calibrated signal-to-noise ratio:
SNR = key-down tone power over the noise power in a 2500 Hz bandwidth. The key-down power is
measured from the recording itself (the mean power of its loudest 5 ms windows, i.e. inside
the marks). The sum is scaled to 0.9 of full scale at its peak and written as 16-bit mono.
"""
import array
import math
import random
import sys
import wave

NOISE_BANDWIDTH_HZ = 2500.0


def read_mono(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: expected 16-bit PCM")
        rate, channels = w.getframerate(), w.getnchannels()
        data = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        data.byteswap()
    samples = [x / 32768.0 for x in data]
    if channels == 2:
        samples = [(samples[i] + samples[i + 1]) / 2 for i in range(0, len(samples), 2)]
    return rate, samples


def key_down_power(rate, samples):
    window = max(1, rate // 200)
    powers = []
    for start in range(0, len(samples) - window, window):
        chunk = samples[start:start + window]
        powers.append(sum(x * x for x in chunk) / window)
    powers.sort()
    loud = powers[int(len(powers) * 0.9):] or powers
    # The top tenth of windows lie inside marks (duty cycle ≈ 40 %).
    return sum(loud) / len(loud)


def write_mono(path, rate, samples):
    peak = max(1e-9, max(abs(x) for x in samples))
    scale = 0.9 / peak
    data = array.array("h", (int(round(x * scale * 32767)) for x in samples))
    if sys.byteorder == "big":
        data.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    clean, snr_db, out = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) == 5 else 1)
    rate, samples = read_mono(clean)
    tone = key_down_power(rate, samples)
    # White noise of variance v has v × 2500 / (rate / 2) of its power in 2500 Hz.
    noise_in_band = tone / (10 ** (snr_db / 10))
    sigma = math.sqrt(noise_in_band * (rate / 2) / NOISE_BANDWIDTH_HZ)
    write_mono(out, rate, [x + rng.gauss(0.0, sigma) for x in samples])


if __name__ == "__main__":
    main()
