#!/usr/bin/env python3
"""CPU of the station's threads, idle and keying a long text at several speeds, on the loopback
port or on a serial port (the shim's pty, keyed on DTR) under a private X server.

    measure_cpu.py PROGRAM [--seconds S] [--speeds 26,64,128] [--windows N] [--shim SHIM]

With --shim (libdidada_serial_shim.so) the station runs on the shim's serial port instead of
the loopback: its input thread waits in TIOCMIWAIT and the worker sleeps between due passes.

Per thread, utime + stime from /proc/PID/task/TID/stat over the window, as % of one core. The GUI
thread is the main thread (TID = PID); the worker is the thread the station gave SCHED_FIFO
(failing that, the busiest other thread while keying, flagged). The speed is set as an operator
does: a click on the upper arrow of the speed control (one step up, and the focus), then the Up
key; the key log's shortest marks confirm the unit it keys at.
"""

import argparse
import os
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import station_harness as h  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
SCHED_FIFO = 1
START_SPEED_INDEX = 25  # the speed control's value when the window opens


def tx_speed(index):
    """Characters per minute (src/transmit/speed.hpp): 20 × 1.0455^index, halves to even."""
    return round(20 * 1.0455**index)


def threads(pid):
    """{tid: (name, cpu ticks, policy)} for every thread of pid now."""
    found = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            stat = (task / "stat").read_text()
            name = (task / "comm").read_text().strip()
        except (FileNotFoundError, ProcessLookupError):
            continue
        fields = stat[stat.rindex(")") + 2 :].split()
        # fields[0] is field 3 (state): utime 14, stime 15, policy 41.
        found[int(task.name)] = (name, int(fields[11]) + int(fields[12]), int(fields[38]))
    return found


def sample(pid, seconds):
    before = threads(pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    after = threads(pid)
    elapsed = time.monotonic() - t0
    usage = {}
    for tid, (name, ticks, policy) in after.items():
        start = before.get(tid, (name, 0, policy))[1]
        usage[tid] = (name, 100.0 * (ticks - start) / TICKS / elapsed, policy)
    return usage


def unit_ms(records, since_us):
    """The dot length the key log shows after since_us: the lower quartile of the marks (in
    ПАРИЖ ten of the sixteen marks are dots)."""
    marks = [
        (b[0] - a[0]) / 1000.0
        for a, b in zip(records, records[1:])
        if a[0] >= since_us and a[1] and not b[1]
    ]
    if len(marks) < 8:
        return None
    return statistics.quantiles(marks, n=4)[0]


def split(usage, pid, keying):
    worker = [tid for tid, (_, _, policy) in usage.items() if policy == SCHED_FIFO]
    flagged = ""
    if len(worker) != 1:
        others = {tid: u for tid, u in usage.items() if tid != pid}
        worker = [max(others, key=lambda t: others[t][1])] if others else []
        flagged = " (busiest, no SCHED_FIFO thread)" if keying else ""
    gui = usage.get(pid, ("", 0.0, 0))[1]
    work = sum(usage[t][1] for t in worker)
    rest = sum(u[1] for tid, u in usage.items() if tid != pid and tid not in worker)
    return work, gui, rest, flagged


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", type=Path)
    parser.add_argument("--seconds", type=float, default=10.0, help="length of each window")
    parser.add_argument("--speeds", default="26,64,128")
    parser.add_argument("--windows", type=int, default=1, help="windows in a row at each speed")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--shim", type=Path, help="the serial shim: run on its serial port")
    args = parser.parse_args()
    speeds = [int(s) for s in args.speeds.split(",")]

    folder = h.fresh_folder("didada-cpu-")
    x = h.XServer()
    # A thousand words: about 42 s of keying even at the top speed.
    h.write_settings(folder / "data", f3_text="ПАРИЖ " * 1000)
    key_log = folder / "keys.log"
    lines = None
    port, extra_env = "loopback", None
    if args.shim is not None:
        lines = h.ShimLines(folder / "lines")
        port, extra_env = "serial:" + lines.device, lines.environment(args.shim.resolve())
    station = h.Station(args.program.resolve(), x.display, folder, port, key_log=key_log, extra_env=extra_env)
    rows = []
    details = []
    try:
        if station.wait_for_window() is None:
            print("the station's window did not open", file=sys.stderr)
            return 1
        # The start-up letter (1.3 s) and the journal's opening (2.6 s) are over by then.
        time.sleep(max(0.0, 4.0 - (time.monotonic() - station.started)))
        usage = sample(station.pid, args.seconds)
        details.append(("idle", usage))
        work, gui, rest, flagged = split(usage, station.pid, False)
        rows.append(["idle", f"{work:.1f}", f"{gui:.1f}", f"{rest:.1f}", "-"])

        current = START_SPEED_INDEX
        sent = False
        for speed in speeds:
            station.click(h.SPEED_UP_ARROW)
            current = min(128, current + 1)
            steps = max(0, speed - current)
            if steps:
                station.xdotool("key", "--delay", "5", *(["Up"] * steps))
            current = min(128, current + steps)
            if not sent:
                station.send_stored_text()
                sent = True
            # The new unit takes at the next element; a second is plenty even at speed 26.
            time.sleep(1.0)
            for window in range(args.windows):
                since = h.key_log_lines(key_log)
                since_us = since[-1][0] if since else 0
                usage = sample(station.pid, args.seconds)
                label = f"{speed} ({tx_speed(speed)} зн/мин)" + (f" #{window + 1}" if args.windows > 1 else "")
                details.append((label, usage))
                work, gui, rest, flagged = split(usage, station.pid, True)
                measured = unit_ms(h.key_log_lines(key_log), since_us)
                expected = 5000.0 / tx_speed(speed)
                unit = f"{measured:.2f} ms ({expected:.2f})" if measured is not None else f"no marks ({expected:.2f})"
                rows.append([label, f"{work:.1f}{flagged}", f"{gui:.1f}", f"{rest:.1f}", unit])
    finally:
        station.signal(15)
        station.finish(10)
        x.stop()
        if lines is not None:
            lines.close()
        if not args.keep:
            h.remove_folder(folder)

    for label, usage in details:
        listed = ", ".join(
            f"{tid}:{name}{' FIFO' if policy == SCHED_FIFO else ''}={pct:.1f}"
            for tid, (name, pct, policy) in sorted(usage.items())
        )
        print(f"# {label}: {listed}", file=sys.stderr)
    header = ["speed", "worker %", "GUI thread %", "other threads %", "dot measured (expected)"]
    widths = [max(len(r[i]) for r in [header] + rows) for i in range(len(header))]
    print(" | ".join(c.ljust(w) for c, w in zip(header, widths)))
    print("-|-".join("-" * w for w in widths))
    for r in rows:
        print(" | ".join(c.ljust(w) for c, w in zip(r, widths)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
