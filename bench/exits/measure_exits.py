#!/usr/bin/env python3
"""How the station ends: each way of ending it while it keys a long text on a serial port (the
LD_PRELOAD shim's pty, keyed on DTR) with a key log, and kill -9 in the middle of a journal save.

    measure_exits.py PROGRAM SHIM [--tries N] [--journal-tries M]

PROGRAM is the station (didada), SHIM the serial shim library (libdidada_serial_shim.so). Needs
Xvfb and xdotool. Every try has its own X server, pty, state file and data folder.

Per try: key left down = DTR set in the shim's state file after the process has gone (the
state outlives it, like a port that keeps its last level); key-log lines lost = changes of DTR
the shim saw that the key log does not have (both counted as level changes from key-up: the
log also records writes that repeat the level); temp files = files a save leaves while it runs,
in the data folder after the end; the exit status (negative: the signal that ended it).
"""

import argparse
import collections
import random
import signal
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import station_harness as h  # noqa: E402
from folder_watch import IN_CREATE, IN_MOVED_FROM, FolderWatch  # noqa: E402

WAYS = [
    ("SIGTERM", signal.SIGTERM),
    ("SIGINT", signal.SIGINT),
    ("SIGHUP", signal.SIGHUP),
    ("SIGKILL", signal.SIGKILL),
    ("SIGSEGV", signal.SIGSEGV),
    ("ВЫХОД", "exit button"),
    ("close box", "close box"),
    ("X connection lost", "x lost"),
]

# "Э" is ten DTR changes; two more and the stored text is on the line.
STARTUP_LETTER_CHANGES = 10


def wait_until(condition, timeout, step=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


def answer_no(station, timeout=8):
    """Answers the journal question «Журнал не сохранён. Сохранить?» with Нет: the box opens
    with Да focused, and Нет is next in its Tab chain. Returns whether the box came."""
    found = []
    if not wait_until(lambda: found.extend(station.find_windows("^" + h.JOURNAL_QUESTION_TITLE + "$")) or found, timeout):
        return False
    box = found[0]
    if station.xdotool("getwindowfocus") != box:
        station.xdotool("windowfocus", "--sync", box)
    station.key("Tab")
    station.key("space")
    return True


def exit_try(program, shim, way, how, rng, keep):
    folder = h.fresh_folder("didada-exits-")
    x = h.XServer()
    lines = h.ShimLines(folder / "lines")
    h.write_settings(folder / "data")
    key_log = folder / "keys.log"
    result = {"way": way, "setup": "", "asked": None}
    station = h.Station(program, x.display, folder, "serial:" + lines.device, key_log=key_log,
                        extra_env=lines.environment(shim))
    try:
        if station.wait_for_window() is None:
            result["setup"] = "no window"
        elif not wait_until(lambda: len(h.dtr_changes(lines.outputs())) >= STARTUP_LETTER_CHANGES, 20):
            result["setup"] = "no start-up letter"
        else:
            station.send_stored_text()
            if not wait_until(lambda: len(h.dtr_changes(lines.outputs())) >= STARTUP_LETTER_CHANGES + 2, 10):
                result["setup"] = "stored text not keyed"
        # A random moment within the text: the end lands in a mark as often as in a space.
        time.sleep(rng.uniform(0.3, 1.5))
        result["down_before"] = bool(lines.lines() & h.TIOCM_DTR)
        ended_at = time.monotonic()
        if isinstance(how, signal.Signals):
            station.signal(how)
        elif how == "exit button":
            station.click(h.EXIT_BUTTON)
            result["asked"] = answer_no(station)
        elif how == "close box":
            station.close_box()
            result["asked"] = answer_no(station)
        else:
            x.kill()
        result["status"] = station.finish(15)
        result["key_down"] = bool(lines.lines() & h.TIOCM_DTR)
        timed = h.dtr_changes(lines.outputs(), with_times=True)
        shim_changes = [level for _, level in timed]
        log_changes = h.key_log_changes(h.key_log_lines(key_log))
        result["lost"] = len(shim_changes) - len(log_changes)
        result["prefix"] = shim_changes[: len(log_changes)] == log_changes
        # Which of the lost changes came before the end was set off (written to the line, not
        # yet out of the log's ring into its file) and which after it (the key-up the station
        # writes straight on the port when it cannot go through its destructors: a fault
        # handler, exit() from a library).
        missing = timed[len(log_changes):]
        result["lost_before"] = sum(t < ended_at for t, _ in missing)
        result["lost_after"] = sum(t >= ended_at for t, _ in missing)
        result["lost_after_down"] = sum(t >= ended_at and level for t, level in missing)
        result["temp"] = h.temporary_names(folder / "data")
        result["saved_journal"] = (folder / "data" / h.JOURNAL_FILE).exists()
        result["stderr"] = station.stderr_path.read_text(errors="replace").strip().splitlines()[-3:]
    finally:
        if station.alive():
            station.finish(0)
        lines.close()
        x.stop()
        result["folder"] = str(folder)
        if not keep:
            h.remove_folder(folder)
    return result


def measure_save(program, display, folder, journal_lines):
    """One save of the journal left alone: how long from the temporary file's creation to its
    rename over the journal, s."""
    h.write_journal(folder / "data", journal_lines)
    station = h.Station(program, display, folder, "loopback")
    try:
        station.wait_for_window()
        wait_until(lambda: time.monotonic() - station.started > 4.0, 10)
        watch = FolderWatch(folder / "data")
        clicking = station.click_in_background(h.SAVE_JOURNAL_BUTTON)
        created = watch.wait_for(lambda m, n: m & IN_CREATE and n.endswith(".tmp"), 20)
        t0 = time.monotonic()
        renamed = watch.wait_for(lambda m, n: m & IN_MOVED_FROM and n.endswith(".tmp"), 20)
        t1 = time.monotonic()
        watch.close()
        clicking.wait()
        return (t1 - t0) if created and renamed else None
    finally:
        station.signal(signal.SIGTERM)
        station.finish(10)


def journal_lines_in(path):
    try:
        data = path.read_bytes()
    except FileNotFoundError:
        return 0
    return data.count(b"\r\n")


def journal_try(program, journal_lines, save_seconds, rng, keep):
    folder = h.fresh_folder("didada-save-kill-")
    x = h.XServer()
    data = folder / "data"
    h.write_journal(data, journal_lines)
    result = {"setup": ""}
    station = h.Station(program, x.display, folder, "loopback")
    try:
        if station.wait_for_window() is None:
            result["setup"] = "no window"
        # The journal is read at 2.6 s; the save follows its filling of the memo.
        wait_until(lambda: time.monotonic() - station.started > 4.0, 10)
        watch = FolderWatch(data)
        clicking = station.click_in_background(h.SAVE_JOURNAL_BUTTON)
        created = watch.wait_for(lambda m, n: m & IN_CREATE and n.endswith(".tmp"), 20)
        if created is None:
            result["setup"] = "no save began"
        # Anywhere from the first byte to the rename.
        time.sleep(rng.uniform(0.0, save_seconds))
        station.signal(signal.SIGKILL)
        watch.close()
        clicking.wait()
        result["status"] = station.finish(10)
        result["temp_after_kill"] = h.temporary_names(data)
        result["journal_after_kill"] = journal_lines_in(data / h.JOURNAL_FILE)

        # The next start clears what the killed save left (before its window opens).
        second = h.Station(program, x.display, folder, "loopback", log_name="stderr-next.txt")
        second.wait_for_window()
        time.sleep(0.5)
        result["temp_after_next"] = h.temporary_names(data)
        second.signal(signal.SIGTERM)
        result["next_status"] = second.finish(10)
    finally:
        if station.alive():
            station.finish(0)
        x.stop()
        result["folder"] = str(folder)
        if not keep:
            h.remove_folder(folder)
    return result


def statuses(codes):
    counted = collections.Counter(h.signal_name(c) for c in codes)
    return ", ".join(f"{name}×{n}" for name, n in sorted(counted.items()))


def table(rows, header):
    widths = [max(len(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    out = [" | ".join(str(c).ljust(w) for c, w in zip(header, widths))]
    out.append("-|-".join("-" * w for w in widths))
    out += [" | ".join(str(c).ljust(w) for c, w in zip(r, widths)) for r in rows]
    return "\n".join(out)


def exit_row(way, results):
    done = [r for r in results if not r["setup"]]
    notes = []
    if len(done) != len(results):
        notes.append("setup failed: " + ", ".join(sorted({r["setup"] for r in results if r["setup"]})))
    notes.append(f"key down at the end's moment {sum(r['down_before'] for r in done)}/{len(done)}")
    before = sum(r["lost_before"] for r in done)
    after = sum(r["lost_after"] for r in done)
    if before:
        notes.append(f"lost: {before} keyed before the end, not yet out of the log's ring")
    if after:
        downs = sum(r["lost_after_down"] for r in done)
        kind = "key-up" if downs == 0 else f"changes ({downs} key-down)"
        notes.append(f"lost: {after} {kind} written after the end began, past the log")
    if any(not r["prefix"] for r in done):
        notes.append("log and line disagree in order")
    if any(r["asked"] is not None for r in done):
        notes.append(f"asked {sum(bool(r['asked']) for r in done)}/{len(done)}, answered Нет "
                     f"{sum(bool(r['asked']) and not r['saved_journal'] for r in done)}")
    lost = [r["lost"] for r in done]
    lost_text = str(sum(lost)) if not any(lost) else f"{sum(lost)} (per try {' '.join(map(str, lost))})"
    return [
        way,
        len(done),
        f"{sum(r['key_down'] for r in done)}/{len(done)}",
        lost_text,
        sum(len(r["temp"]) for r in done),
        statuses([r["status"] for r in done]),
        "; ".join(notes),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", type=Path)
    parser.add_argument("shim", type=Path)
    parser.add_argument("--tries", type=int, default=8, help="tries per way of ending")
    parser.add_argument("--journal-tries", type=int, default=16, help="kill -9 during a journal save")
    parser.add_argument("--journal-lines", type=int, default=50000)
    parser.add_argument("--ways", default="", help="comma-separated subset of: " + ", ".join(w for w, _ in WAYS))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", action="store_true", help="keep each try's folder (printed per try)")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    chosen = [w for w in WAYS if not args.ways or w[0] in args.ways.split(",")] if args.tries > 0 else []

    rows = []
    for way, how in chosen:
        results = []
        # A try whose set-up failed (no window, text not keyed) is run again, up to twice as
        # many in all; the table counts the failed ones in its notes.
        for attempt in range(2 * args.tries):
            if sum(not r["setup"] for r in results) == args.tries:
                break
            r = exit_try(args.program.resolve(), args.shim.resolve(), way, how, rng, args.keep)
            results.append(r)
            print(f"# {way} {attempt + 1}: setup={r['setup'] or 'ok'} status={h.signal_name(r.get('status'))} "
                  f"down={r.get('key_down')} lost={r.get('lost')} temp={r.get('temp')} "
                  f"asked={r.get('asked')} stderr={r.get('stderr')}" + (f" folder={r['folder']}" if args.keep else ""),
                  file=sys.stderr, flush=True)
        rows.append(exit_row(way, results))
    if rows:
        print(table(rows, ["way", "tries", "key left down", "key-log lines lost", "temp files left",
                           "exit statuses", "notes"]))

    if args.journal_tries > 0:
        x = h.XServer()
        calibration = h.fresh_folder("didada-save-time-")
        try:
            save_seconds = measure_save(args.program.resolve(), x.display, calibration, args.journal_lines)
        finally:
            x.stop()
            h.remove_folder(calibration)
        if save_seconds is None:
            print("the journal save could not be timed", file=sys.stderr)
            return 1
        print(f"# one save of {args.journal_lines} lines: {save_seconds * 1000:.1f} ms from the temporary file "
              "to the rename", file=sys.stderr)
        results = []
        for attempt in range(args.journal_tries):
            r = journal_try(args.program.resolve(), args.journal_lines, save_seconds, rng, args.keep)
            results.append(r)
            print(f"# save kill {attempt + 1}: setup={r['setup'] or 'ok'} after kill={r.get('temp_after_kill')} "
                  f"journal={r.get('journal_after_kill')} after next start={r.get('temp_after_next')} "
                  f"next={h.signal_name(r.get('next_status'))}" + (f" folder={r['folder']}" if args.keep else ""),
                  file=sys.stderr, flush=True)
        done = [r for r in results if not r["setup"]]
        journal_sizes = collections.Counter(r["journal_after_kill"] for r in done)
        row = [
            "kill -9 during a journal save",
            len(done),
            f"{sum(bool(r['temp_after_kill']) for r in done)}/{len(done)}",
            sum(len(r["temp_after_kill"]) for r in done),
            sum(len(r["temp_after_next"]) for r in done),
            ", ".join(f"{n}×{c}" for n, c in sorted(journal_sizes.items())),
            statuses([r["status"] for r in done]) + "; next start " + statuses([r["next_status"] for r in done]),
        ]
        print()
        print(f"save of a {args.journal_lines}-line journal: {save_seconds * 1000:.1f} ms; kill -9 at a random moment in it")
        print(table([row], ["way", "tries", "killed inside the save", "temp files after the kill",
                            "temp files after the next start", "journal lines after", "exit statuses"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
