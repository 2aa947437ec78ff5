#!/usr/bin/env python3
"""field_bench.py --cli didada-cli --corpus BUILD/bench/bench_field_corpus [--out DIR] [--seed-set N] [--verbose]

The field benchmark: writes the field corpus (QSO overs after 5-10 s silence, call signs first,
no tuning word; see field_corpus.cpp) into DIR, decodes every file with each didada setting
and with multimon-ng in the same run, and prints one table.

Scores, per condition and language:
- CER: edit distance over the whole text / reference characters (word spaces count);
- letters / spaces: the same edit operations split by whether they touch a word space;
- calls: share of overs whose first call sign is received exactly (aligned over the whole text).
didada is scored on its exact characters (Cyrillic or Latin as printed); the peers (multimon-ng,
and with --peers multimon-ng,fldigi also fldigi, run in real time through fldigi_peer.py) decode
Latin only, so both are also scored on Morse signs (each letter by its code), and that is the
column shown beside each peer.
"""
import argparse
import os
import re
import resource
import subprocess
import sys
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from morse_tables import RECEIVED  # noqa: E402
import fldigi_peer  # noqa: E402

SETTINGS = {
    "default": [],
    "hard": ["--hard"],
    "receiver": ["--receiver"],
    "receiver+regen": ["--receiver", "--regenerate"],
    "old": [],
    "old+regen": ["--regenerate"],
}
LINE_SETTINGS = {"default": ["--lookback"], "receiver": []}
PLACEHOLDER = "¿"
PEERS = ("multimon-ng", "fldigi")
PITCH_HZ = 650  # the corpus's pitch but for the pitch<Hz> conditions


def pitch_of(condition):
    match = re.fullmatch(r"pitch(\d+)", condition)
    return float(match.group(1)) if match else PITCH_HZ


def sign_tokens(text):
    tokens = []
    for char in text:
        if char == " ":
            if tokens and tokens[-1] != " ":
                tokens.append(" ")
        else:
            tokens.append(RECEIVED.get(char.upper(), char))
    while tokens and tokens[-1] == " ":
        tokens.pop()
    return tokens


def didada_text(output):
    """didada-cli prints one text per line, "__" between words inside a line; raw "#$"
    patterns (the keyed-line receiver's unknown signs) count as one wrong character."""
    out = []
    for line in output.splitlines():
        if out and out[-1] != " ":
            out.append(" ")
        i = 0
        while i < len(line):
            c = line[i]
            if c == "_":
                j = i
                while j < len(line) and line[j] == "_":
                    j += 1
                if j - i >= 2 and out and out[-1] != " ":
                    out.append(" ")
                elif j - i == 1 and 0 < i and j < len(line) and out and out[-1] != " ":
                    out.append(" ")  # a service phrase's own joins read as spaces
                i = j
            elif c in "#$":
                while i < len(line) and line[i] in "#$":
                    i += 1
                out.append(PLACEHOLDER)
            elif c == " ":
                if out and out[-1] != " ":
                    out.append(" ")
                i += 1
            else:
                out.append(c)
                i += 1
    while out and out[-1] == " ":
        out.pop()
    return "".join(out)


def align(reference, received):
    """Edit distance with a backtrace: (letter errors, space errors, per-reference-token ok)."""
    n, m = len(reference), len(received)
    cost = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n + 1):
        cost[i][0] = i
    for j in range(m + 1):
        cost[0][j] = j
    for i in range(1, n + 1):
        ri = reference[i - 1]
        row, prev = cost[i], cost[i - 1]
        for j in range(1, m + 1):
            row[j] = min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (ri != received[j - 1]))
    letters = spaces = 0
    ok = [True] * n
    i, j = n, m
    while i > 0 or j > 0:
        if i > 0 and j > 0 and cost[i][j] == cost[i - 1][j - 1] + (reference[i - 1] != received[j - 1]):
            if reference[i - 1] != received[j - 1]:
                ok[i - 1] = False
                if " " in (reference[i - 1], received[j - 1]):
                    spaces += 1
                else:
                    letters += 1
            i, j = i - 1, j - 1
        elif i > 0 and cost[i][j] == cost[i - 1][j] + 1:
            ok[i - 1] = False
            if reference[i - 1] == " ":
                spaces += 1
            else:
                letters += 1
            i -= 1
        else:
            # An insertion: it spoils the reference token it stands next to.
            if i > 0:
                ok[i - 1] = False
            if received[j - 1] == " ":
                spaces += 1
            else:
                letters += 1
            j -= 1
    return letters, spaces, ok


def call_ranges(overs, tokenize):
    """Token ranges of each over's first call sign within the whole reference."""
    ranges, at = [], 0
    for k, over in enumerate(overs):
        if k > 0:
            at += 1  # the space between overs
        call = over.split(" ", 1)[0]
        ranges.append((at, at + len(tokenize(call))))
        at += len(tokenize(over))
    return ranges


def score(overs, received, tokenize):
    reference = tokenize(" ".join(overs))
    hypothesis = tokenize(received)
    letters, spaces, ok = align(reference, hypothesis)
    calls = sum(1 for a, b in call_ranges(overs, tokenize) if all(ok[a:b]))
    return letters, spaces, len(reference), calls, len(overs)


def chars(text):
    return list(text)


def timed(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(cmd, capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return result, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def duration(path):
    with wave.open(path, "rb") as w:
        return w.getnframes() / w.getframerate()


def multimon_text(output):
    return " ".join(" ".join(output.split()).split())


def peer_entry(overs, text):
    if not overs:
        return ("noise", len(text.replace(" ", "")))
    return (None, score(overs, text, sign_tokens))


def run_fldigi(files, jobs, verbose):
    """files: (name, path, condition). Returns ({name: Result}, wall seconds, why not run or None)."""
    why = fldigi_peer.missing()
    if why:
        return {}, 0.0, why
    start = time.monotonic()
    done = []

    def progress(name, result):
        done.append(name)
        print(f"fldigi: {len(done)}/{len(files)} files", file=sys.stderr, flush=True)
        if verbose:
            print(f"{name} fldigi: {result.text!r}")

    try:
        with fldigi_peer.Peer(jobs) as peer:
            results = peer.decode_all([(n, p, pitch_of(c)) for n, p, c in files], progress)
    except RuntimeError as e:
        return {}, 0.0, str(e)
    return results, time.monotonic() - start, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--corpus", required=True, help="the bench_field_corpus program")
    parser.add_argument("--out", default="build/bench-field")
    parser.add_argument("--only", default="", help="conditions to run, comma-separated")
    # "old" and "old+regen" are for a --cli built before the look-back decoder (no --receiver).
    parser.add_argument("--settings", default="default,hard,receiver,receiver+regen", help="didada settings to run")
    parser.add_argument("--extra", default="", help="more didada-cli arguments for every setting")
    parser.add_argument("--peers", default="multimon-ng", help="other decoders: multimon-ng, fldigi (comma-separated)")
    parser.add_argument("--fldigi-jobs", type=int, default=8, help="fldigi instances decoding at once")
    parser.add_argument("--seed-set", type=int, default=0,
                        help="the corpus on other seeds (every seed + 1000 N): the same conditions, other noise")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    if not 0 <= args.seed_set < 1000000:
        sys.exit("--seed-set: a whole number from 0 to 999999")
    subprocess.run([args.corpus, args.out, str(args.seed_set)], check=True)
    settings = [s for s in args.settings.split(",") if s]
    extra = args.extra.split()
    only = set(filter(None, args.only.split(",")))
    peers = [p for p in args.peers.split(",") if p]
    for peer in peers:
        if peer not in PEERS:
            sys.exit(f"unknown peer {peer!r}: one of {', '.join(PEERS)}")

    rows = {}
    cpu = {s: 0.0 for s in settings}
    for peer in peers:
        cpu[peer] = 0.0
    audio = 0.0
    fldigi_files = []
    with open(os.path.join(args.out, "corpus.tsv"), encoding="utf-8") as manifest:
        entries = [line.rstrip("\n").split("\t") for line in manifest if line.strip()]
    for name, lang, condition, *overs in entries:
        if only and condition not in only:
            continue
        path = os.path.join(args.out, name)
        line = name.endswith(".txt")
        if not line:
            audio += duration(path)
        row = rows.setdefault(condition, {})
        for setting in settings:
            if line:
                # A keyed line's timeline: the look-back decoder by default, the keyed-line
                # receiver as specified for the receiver settings.
                if setting not in LINE_SETTINGS:
                    continue
                result, seconds = timed([args.cli, "receive", "--lang", lang, *LINE_SETTINGS[setting], path])
            else:
                result, seconds = timed([args.cli, "audio", "--lang", lang, *SETTINGS[setting], *extra, path])
            if result.returncode != 0:
                sys.exit(f"didada-cli failed on {path}: {result.stderr}")
            if not line:
                cpu[setting] += seconds
            text = didada_text(result.stdout)
            if not overs:
                row[(setting, lang)] = ("noise", len(text.replace(" ", "")))
                continue
            row[(setting, lang)] = (score(overs, text, chars), score(overs, text, sign_tokens))
            if args.verbose:
                print(f"{name} {setting}: {text!r}")
        if line:
            continue
        fldigi_files.append((name, path, condition))
        if "multimon-ng" not in peers:
            continue
        result, seconds = timed(["multimon-ng", "-q", "-a", "MORSE_CW", "-t", "wav", path])
        cpu["multimon-ng"] += seconds
        text = multimon_text(result.stdout)
        row[("multimon-ng", lang)] = peer_entry(overs, text)
        if args.verbose:
            print(f"{name} multimon-ng: {text!r}")

    notes = []
    if "fldigi" in peers:
        # Real time: the whole corpus is played once, spread over the instances.
        results, wall, why = run_fldigi(fldigi_files, args.fldigi_jobs, args.verbose)
        if why:
            del cpu["fldigi"]
            notes.append(f"fldigi: not run ({why}).")
        else:
            notes.append(fldigi_peer.run_note(results, args.fldigi_jobs, wall))
        by_name = {e[0]: e for e in entries}
        for name, result in results.items():
            _, lang, condition, *overs = by_name[name]
            rows[condition][("fldigi", lang)] = peer_entry(overs, result.text)
            cpu["fldigi"] += result.cpu

    def cell(entry, signs):
        if entry is None:
            return "-"
        if entry[0] == "noise":
            return f"{entry[1]} chars"
        s = entry[1] if signs else entry[0]
        if s is None:
            return "-"
        letters, spaces, total, calls, overs = s
        return (f"{100.0 * (letters + spaces) / total:.1f} % ({100.0 * letters / total:.1f}+"
                f"{100.0 * spaces / total:.1f}) calls {calls}/{overs}")

    who = settings + peers
    header = ["condition"]
    for w in who:
        for lang in ("en", "ru"):
            header.append(f"{w} {lang}" + (" (signs)" if w in PEERS else ""))
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for condition, row in rows.items():
        cells = [condition]
        for w in who:
            for lang in ("en", "ru"):
                cells.append(cell(row.get((w, lang)), w in PEERS))
        print("| " + " | ".join(cells) + " |")
    print()
    print("CER % (letters + spaces) over the whole text; calls: overs whose first call sign is exact.")
    for note in notes:
        print(note)
    for w, seconds in cpu.items():
        print(f"CPU {w}: {seconds:.2f} s for {audio:.0f} s of audio = {100.0 * seconds / max(audio, 1):.3f} % of one core")


if __name__ == "__main__":
    main()
