#!/usr/bin/env python3
"""run_bench.py --cli didada-cli [--out DIR] [--peers multimon-ng,fldigi] [--fldigi-jobs N]

The audio decoding benchmark. Builds the corpus in DIR (default build/bench-audio) unless it is
there already, decodes every file with `didada-cli audio` and, in the same run, with
`multimon-ng -a MORSE_CW` as the reference (and with --peers multimon-ng,fldigi also with fldigi,
played to it in real time through fldigi_peer.py), and prints character error rates and CPU time.

Corpus: Russian and English texts keyed by ebook2cw (a third-party generator) at 15-35 WPM,
650 Hz, 8 kHz, converted to WAV by sox; white noise added by add_noise.py at SNR +10, +3, 0,
-3, -6 and -9 dB (key-down tone power over noise power in 2500 Hz); and a jitter set from
make_jitter.py (every element moved by up to ±10 % and ±20 % of a unit), clean and at 0 dB.

didada is run twice: as `didada-cli audio` decodes by default (the look-back decoder), and
through the keyed-line receiver with --receiver --regenerate (element lengths pulled towards
whole units).

Scoring: each text starts with a tuning word (VVV / ВВВ) that is not scored, because the
receiver's thresholds need six runs to settle after start; text decoded before the first
scored letter is free. CER = edit distance / characters of the scored text (word spaces
count as characters). didada is scored on the exact characters; multimon-ng decodes Latin
only, so it is scored on the Morse codes of the characters (Cyrillic letters by their codes),
which is the fairest reading of its output; so is fldigi. didada is scored that way too ("signs"), which
leaves out the alphabet: a received Ч, Ш, Э, Ю or Я switches the station to Russian, as it
should on the air, and a warm-up garble that happens to be one of them turns the rest of an
English text Cyrillic.
"""
import argparse
import os
import resource
import subprocess
import sys
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from morse_tables import ALL, signs  # noqa: E402
import fldigi_peer  # noqa: E402

TEXTS = {
    "en": "VVV UA3ABC DE DL1XYZ GM DR OM TNX FER CALL UR RST 579 NAME JOHN QTH BERLIN HW CPY "
          "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 73 K",
    "ru": "ВВВ ВСЕМ ЗДЕСЬ РАДИОСТАНЦИЯ ПРИЕМ СЪЕШЬ ЖЕ ЕЩЕ ЭТИХ МЯГКИХ ФРАНЦУЗСКИХ БУЛОК ДА "
          "ВЫПЕЙ ЧАЮ 73 ДО СВИДАНИЯ",
}
SPEEDS = [15, 20, 25, 30, 35]
SNRS = [10, 3, 0, -3, -6, -9]
JITTERS = [0.1, 0.2]
JITTER_SPEEDS = [18, 28]
JITTER_SNRS = [None, 0]
PEERS = ("multimon-ng", "fldigi")
PITCH_HZ = 650


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def build_corpus(out):
    files = []  # (path, lang, label, snr, wpm)
    os.makedirs(out, exist_ok=True)
    for lang, text in TEXTS.items():
        for wpm in SPEEDS:
            base = os.path.join(out, f"{lang}_{wpm}")
            clean = base + "_clean.wav"
            if not os.path.exists(clean):
                txt = base + ".txt"
                with open(txt, "w", encoding="utf-8") as f:
                    f.write(text + "\n")
                run(["ebook2cw", "-u", "-c", "", "-p", "-O", "-w", str(wpm), "-f", "650", "-s", "8000",
                     "-o", base, txt], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                run(["sox", base + ".ogg", "-r", "8000", "-b", "16", "-c", "1", clean])
            for snr in SNRS:
                noisy = f"{base}_{snr:+d}dB.wav"
                if not os.path.exists(noisy):
                    run([sys.executable, os.path.join(HERE, "add_noise.py"), clean, str(snr), noisy,
                         str(wpm * 100 + snr)])
                files.append((noisy, lang, "snr", snr, wpm))
        for wpm in JITTER_SPEEDS:
            for jitter in JITTERS:
                clean = os.path.join(out, f"{lang}_{wpm}_jitter{int(jitter * 100)}.wav")
                if not os.path.exists(clean):
                    run([sys.executable, os.path.join(HERE, "make_jitter.py"), text, str(wpm), str(jitter), clean,
                         str(wpm)])
                for snr in JITTER_SNRS:
                    if snr is None:
                        files.append((clean, lang, f"jitter ±{int(jitter * 100)}%", "clean", wpm))
                        continue
                    noisy = clean[:-4] + f"_{snr:+d}dB.wav"
                    if not os.path.exists(noisy):
                        run([sys.executable, os.path.join(HERE, "add_noise.py"), clean, str(snr), noisy, str(wpm)])
                    files.append((noisy, lang, f"jitter ±{int(jitter * 100)}%", f"{snr:+d} dB", wpm))
    return files


def didada_text(output):
    """The received texts as characters: "__" is a word space, a sign no table knows is "¿"."""
    text = []
    for line in output.splitlines():
        i = 0
        if text and text[-1] != " ":
            text.append(" ")
        while i < len(line):
            c = line[i]
            if c == "_":
                j = i
                while j < len(line) and line[j] == "_":
                    j += 1
                if j - i >= 2 and text and text[-1] != " ":
                    text.append(" ")
                i = j
            elif c in "#$":
                while i < len(line) and line[i] in "#$":
                    i += 1
                text.append("¿")
            elif c == " ":
                if text and text[-1] != " ":
                    text.append(" ")
                i += 1
            else:
                text.append(c)
                i += 1
    while text and text[-1] == " ":
        text.pop()
    return text


def multimon_tokens(output):
    words = []
    for line in output.splitlines():
        words.extend(line.split())
    return signs(" ".join(words))


def errors(reference, received):
    """Edit distance of `received` to `reference`, where anything received before the first
    reference token is free."""
    previous = [0] * (len(received) + 1)
    for i, r in enumerate(reference, 1):
        current = [i] + [0] * len(received)
        for j, h in enumerate(received, 1):
            current[j] = min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (r != h))
        previous = current
    return previous[-1]


def timed(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(cmd, capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return result, cpu


def duration(path):
    with wave.open(path, "rb") as w:
        return w.getnframes() / w.getframerate()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--out", default="build/bench-audio")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--peers", default="multimon-ng", help="other decoders: multimon-ng, fldigi (comma-separated)")
    parser.add_argument("--fldigi-jobs", type=int, default=8, help="fldigi instances decoding at once")
    args = parser.parse_args()
    peers = [p for p in args.peers.split(",") if p]
    for peer in peers:
        if peer not in PEERS:
            sys.exit(f"unknown peer {peer!r}: one of {', '.join(PEERS)}")
    files = build_corpus(args.out)

    # (label, level, lang) -> [ours errors, ours chars, multimon-ng errors, signs, ours sign errors,
    # signs, regenerated errors, chars, fldigi errors, signs]
    rows = {}
    cpu = {"didada": 0.0, **{p: 0.0 for p in peers}}
    audio_seconds = 0.0
    for path, lang, label, level, wpm in files:
        scored = TEXTS[lang].split(" ", 1)[1]
        ours, ours_cpu = timed([args.cli, "audio", "--lang", lang, path])
        regen, _ = timed([args.cli, "audio", "--receiver", "--regenerate", "--lang", lang, path])
        if ours.returncode != 0 or regen.returncode != 0:
            sys.exit(f"didada-cli failed on {path}: {ours.stderr}{regen.stderr}")
        cpu["didada"] += ours_cpu
        audio_seconds += duration(path)
        ours_text = didada_text(ours.stdout)
        ours_errors = errors(list(scored), ours_text)
        ours_sign_errors = errors(signs(scored), signs("".join(ours_text)))
        regen_errors = errors(list(scored), didada_text(regen.stdout))
        row = rows.setdefault((label, level, lang), [0] * 10)
        row[6] += regen_errors
        row[7] += len(scored)
        row[0] += ours_errors
        row[1] += len(scored)
        row[4] += ours_sign_errors
        row[5] += len(signs(scored))
        if args.verbose:
            print(f"{os.path.basename(path)}: ours {ours_errors}/{len(scored)} {''.join(ours_text)!r}")
        if "multimon-ng" in peers:
            ref, ref_cpu = timed(["multimon-ng", "-q", "-a", "MORSE_CW", "-t", "wav", path])
            cpu["multimon-ng"] += ref_cpu
            ref_errors = errors(signs(scored), multimon_tokens(ref.stdout))
            row[2] += ref_errors
            row[3] += len(signs(scored))
            if args.verbose:
                print(f"   multimon {ref_errors} {ref.stdout.strip()!r}")

    notes = []
    if "fldigi" in peers:
        why = fldigi_peer.missing()
        if not why:
            start = time.monotonic()
            try:
                with fldigi_peer.Peer(args.fldigi_jobs) as peer:
                    results = peer.decode_all([(i, f[0], PITCH_HZ) for i, f in enumerate(files)])
            except RuntimeError as e:
                why = str(e)
        if why:
            del cpu["fldigi"]
            notes.append(f"fldigi: not run ({why}).")
        else:
            notes.append(fldigi_peer.run_note(results, args.fldigi_jobs, time.monotonic() - start))
            for i, (path, lang, label, level, wpm) in enumerate(files):
                scored = TEXTS[lang].split(" ", 1)[1]
                fl_errors = errors(signs(scored), multimon_tokens(results[i].text))
                row = rows[(label, level, lang)]
                row[8] += fl_errors
                row[9] += len(signs(scored))
                cpu["fldigi"] += results[i].cpu
                if args.verbose:
                    print(f"{os.path.basename(path)}: fldigi {fl_errors} {results[i].text!r}")

    columns = [(0, "didada {lang}"), (4, "didada {lang}, signs"), (6, "didada --receiver --regenerate {lang}")]
    if "multimon-ng" in peers:
        columns.append((2, "multimon-ng {lang}, signs"))
    if "fldigi" in peers:
        columns.append((8, "fldigi {lang}, signs"))
    header = [name.format(lang=lang) for _, name in columns for lang in ("ru", "en")]
    print("| set | SNR | " + " | ".join(header) + " |")
    print("|---|---|" + "---|" * len(header))
    keys = []
    for label, level, lang in rows:
        if (label, level) not in keys:
            keys.append((label, level))
    for label, level in keys:
        cells = []
        for who, _ in columns:
            for lang in ("ru", "en"):
                r = rows.get((label, level, lang))
                cells.append(f"{100.0 * r[who] / r[who + 1]:.1f} %" if r and r[who + 1] else "-")
        shown = f"{level:+d} dB" if isinstance(level, int) else level
        print(f"| {label} | {shown} | " + " | ".join(cells) + " |")
    print()
    for note in notes:
        print(note)
    for who, seconds in cpu.items():
        print(f"CPU {who}: {seconds:.2f} s for {audio_seconds:.0f} s of audio = "
              f"{100.0 * seconds / audio_seconds:.3f} % of one core in real time")


if __name__ == "__main__":
    main()
