#!/usr/bin/env python3
"""fldigi_peer.py [--jobs N] [--pitch HZ] [--set KEY=VALUE] [--no-afc] [--squelch LEVEL] FILE.wav ...

fldigi as a side-by-side decoder for the audio benches, run headless as a black box: each
instance gets a temporary config and home folder, an X display of its own (Xvfb), a null sink
of a private PulseAudio server (its input is the sink's monitor) and an XML-RPC port. A file is
played into the sink in real time and the text fldigi received is read back over XML-RPC.

Receiver settings, as an operator would set them for an unknown CW station: modem CW, carrier
at the file's pitch, AFC on, squelch off, the matched filter on, speed tracking on, starting
from 24 WPM with a range of 10 WPM. The matched filter, speed and tracking range have no XML-RPC
method, so they are written into the config before start. Each file starts from a freshly
selected modem, so no speed or carrier learned on the previous file carries over. (fldigi
listens for XML-RPC on every interface whatever address it is given; the port is a free one and
lives only as long as the run.)

Used as a module:
    with Peer(jobs=8) as peer:
        results = peer.decode_all([(key, path, pitch), ...])  # key -> Result
As a command, decodes the given files and prints each text.
"""
import argparse
import ctypes
import os
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import wave
import xmlrpc.client
from collections import namedtuple

# Written into fldigi_def.xml before start; the rest stay fldigi's defaults.
CONFIG = {
    "CONFIRMEXIT": "0",
    "CHECK_FOR_UPDATES": "0",
    "AUDIOIO": "2",  # PulseAudio
    "CWMFILT": "1",  # matched filter
    "CWTRACK": "1",  # automatic receive speed tracking
    "CWSPEED": "24",  # the speed tracking starts from (WPM)
    "CWRANGE": "10",  # tracking range either side of it (WPM)
}
# The XML-RPC methods a station calls; checked against fldigi's own list at start.
METHODS = ("modem.set_by_name", "modem.set_carrier", "main.set_afc", "main.set_squelch", "main.set_squelch_level",
           "main.set_rsid",
           "text.clear_rx", "rx.get_data")
TAIL_SECONDS = 2.0  # decoding time after the file's end before the text is read
START_SECONDS = 30.0
NEEDED = ("fldigi", "Xvfb", "pulseaudio", "paplay")

# cpu: the fldigi process's CPU seconds while the file played; display_cpu: its X server's.
Result = namedtuple("Result", "text cpu seconds display_cpu")


def missing():
    """Why the peer cannot run here, or None."""
    absent = [p for p in NEEDED if shutil.which(p) is None]
    return f"not installed: {', '.join(absent)}" if absent else None


def _die_with_parent():
    # The children go with this process even when it is killed outright.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _cpu_seconds(pid):
    """User + system CPU of a process (all its threads) so far."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def _stop(process, grace=5.0):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def _duration(path):
    with wave.open(path, "rb") as w:
        return w.getnframes() / w.getframerate()


def _clean(raw):
    """The received bytes as one line of upper-case text, words parted by single spaces."""
    text = raw.decode("utf-8", errors="replace")
    return " ".join("".join(c if c.isprintable() else " " for c in text).split()).upper()


class SoundServer:
    """A private PulseAudio daemon in its own runtime folder with one null sink per station."""

    def __init__(self, folder, sinks):
        self.folder = folder
        os.makedirs(folder, mode=0o700)
        self.socket = os.path.join(folder, "native")
        self.env = {
            **_child_env(),
            "XDG_RUNTIME_DIR": folder,
            "PULSE_RUNTIME_PATH": os.path.join(folder, "pulse"),
            "HOME": folder,
            "PULSE_SERVER": "unix:" + self.socket,
        }
        cmd = ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--realtime=no",
               "--high-priority=no", "--use-pid-file=no", "--log-target=stderr",
               f"--load=module-native-protocol-unix socket={self.socket}"]
        for sink in sinks:
            cmd.append(f"--load=module-null-sink sink_name={sink} rate=8000 channels=1")
        self.log = open(os.path.join(folder, "pulseaudio.log"), "w")
        self.process = subprocess.Popen(cmd, env=self.env, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True,
                                        preexec_fn=_die_with_parent)
        deadline = time.monotonic() + START_SECONDS
        while subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode != 0:
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("PulseAudio did not start: " + _tail(self.log.name))
            time.sleep(0.1)

    def close(self):
        _stop(self.process)
        self.log.close()


def _child_env():
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


def _tail(path, lines=5):
    try:
        with open(path, errors="replace") as f:
            return " | ".join(l.strip() for l in f.readlines()[-lines:])
    except OSError:
        return ""


class Station:
    """One fldigi instance: its display, sink, port and config folder."""

    def __init__(self, folder, server, sink, index, config, afc=True, squelch=None):
        self.folder = folder
        self.server = server
        self.sink = sink
        self.afc = afc
        self.squelch = squelch  # level, or None for squelch off
        self.xvfb = self.fldigi = self.player = None
        self.log = open(os.path.join(folder, "fldigi.log"), "w")
        try:
            self._start(config, index)
        except BaseException:
            self.close()
            raise

    def _start(self, config, index):
        folder, server, sink = self.folder, self.server, self.sink
        config_dir = os.path.join(folder, "config")
        home = os.path.join(folder, "home")
        os.makedirs(config_dir)
        os.makedirs(home)
        with open(os.path.join(config_dir, "fldigi_def.xml"), "w") as f:
            f.write("<FLDIGI_DEFS>\n")
            for key, value in config.items():
                f.write(f"<{key}>{value}</{key}>\n")
            f.write("</FLDIGI_DEFS>\n")

        # The X server picks a free display number and writes it to the pipe.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=self.log, stdin=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=_die_with_parent)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise RuntimeError("Xvfb did not start: " + _tail(self.log.name))

        self.port = _free_port()
        keys = (os.getpid() * 64 + index * 2) & 0x3FFFFFFF  # its own message queue keys
        env = {**server.env, "DISPLAY": ":" + display, "PULSE_SINK": sink, "PULSE_SOURCE": sink + ".monitor",
               "HOME": home}
        self.fldigi = subprocess.Popen(
            ["fldigi", "--config-dir", config_dir, "--home-dir", home, "--xmlrpc-server-address", "127.0.0.1",
             "--xmlrpc-server-port", str(self.port), "--arq-server-port", str(_free_port()),
             "--rx-ipc-key", str(keys), "--tx-ipc-key", str(keys + 1)],
            env=env, stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=_die_with_parent)
        self.rpc = xmlrpc.client.ServerProxy(f"http://127.0.0.1:{self.port}", allow_none=True)
        deadline = time.monotonic() + START_SECONDS
        while True:
            try:
                self.rpc.fldigi.name()
                break
            except OSError:
                if self.fldigi.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("fldigi did not start: " + _tail(self.log.name))
                time.sleep(0.2)
        listed = {m["name"] if isinstance(m, dict) else m for m in self.rpc.fldigi.list()}
        absent = [m for m in METHODS if m not in listed]
        if absent:
            raise RuntimeError(f"fldigi has no XML-RPC method {', '.join(absent)}")

    def decode(self, path, pitch):
        """Plays one file into the sink in real time; returns its Result."""
        rpc = self.rpc
        rpc.modem.set_by_name("NULL")
        rpc.modem.set_by_name("CW")
        rpc.modem.set_carrier(int(round(pitch)))
        rpc.main.set_afc(self.afc)
        if self.squelch is not None:
            rpc.main.set_squelch_level(float(self.squelch))
        rpc.main.set_squelch(self.squelch is not None)
        rpc.main.set_rsid(False)
        time.sleep(0.3)
        rpc.text.clear_rx()
        rpc.rx.get_data()
        cpu = _cpu_seconds(self.fldigi.pid)
        display_cpu = _cpu_seconds(self.xvfb.pid)
        start = time.monotonic()
        self.player = subprocess.Popen(["paplay", "--device", self.sink, path], env=self.server.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       stdin=subprocess.DEVNULL, start_new_session=True)
        _, error = self.player.communicate()
        if self.player.returncode != 0:
            raise RuntimeError(f"paplay failed on {path}: {error.decode(errors='replace').strip()}")
        time.sleep(TAIL_SECONDS)
        text = _clean(rpc.rx.get_data().data)
        if self.fldigi.poll() is not None:
            raise RuntimeError("fldigi exited: " + _tail(self.log.name))
        return Result(text, _cpu_seconds(self.fldigi.pid) - cpu, time.monotonic() - start,
                      _cpu_seconds(self.xvfb.pid) - display_cpu)

    def close(self):
        _stop(self.player, 1)
        _stop(self.fldigi)
        _stop(self.xvfb)
        self.log.close()


class Peer:
    """Several fldigi stations on one private sound server; a context manager that stops every
    process it started and removes its folders, also on an error or Ctrl-C."""

    def __init__(self, jobs=8, config=None, afc=True, squelch=None):
        self.jobs = jobs
        self.afc = afc
        self.squelch = squelch
        self.config = {**CONFIG, **(config or {})}
        self.folder = None
        self.server = None
        self.stations = []

    def __enter__(self):
        why = missing()
        if why:
            raise RuntimeError(why)
        self.folder = tempfile.mkdtemp(prefix="fldigi-peer-")
        self._previous_term = None
        if threading.current_thread() is threading.main_thread():
            self._previous_term = signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
        try:
            sinks = [f"fldigi_peer{i}" for i in range(self.jobs)]
            self.server = SoundServer(os.path.join(self.folder, "pulse"), sinks)
            for index, sink in enumerate(sinks):
                station_folder = os.path.join(self.folder, "stations", sink)
                os.makedirs(station_folder)
                self.stations.append(Station(station_folder, self.server, sink, index, self.config, self.afc,
                                             self.squelch))
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for station in self.stations:
            station.close()
        self.stations = []
        if self.server:
            self.server.close()
            self.server = None
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None
        if self._previous_term is not None:
            signal.signal(signal.SIGTERM, self._previous_term)
            self._previous_term = None
        return False

    def decode_all(self, files, progress=None):
        """files: (key, path, pitch Hz) tuples; returns {key: Result}. The longest files go first
        so the stations finish together."""
        work = queue.Queue()
        for item in sorted(files, key=lambda f: -_duration(f[1])):
            work.put(item)
        results, errors = {}, []

        def run(station):
            while not errors:
                try:
                    key, path, pitch = work.get_nowait()
                except queue.Empty:
                    return
                try:
                    results[key] = station.decode(path, pitch)
                except Exception as e:  # reported by the caller's thread
                    errors.append(e)
                    return
                if progress:
                    progress(key, results[key])

        threads = [threading.Thread(target=run, args=(s,), daemon=True) for s in self.stations]
        for t in threads:
            t.start()
        for t in threads:
            while t.is_alive():
                t.join(0.5)
        if errors:
            raise errors[0]
        return results


def run_note(results, jobs, wall):
    """The benches' line on a run: how the files were played and what the CPU figures leave out."""
    display = sum(r.display_cpu for r in results.values())
    return (f"fldigi: {len(results)} files played in real time into {jobs} instances at once, {wall:.0f} s "
            f"wall; its CPU below is the fldigi processes' own, their X servers took another {display:.1f} s "
            f"(the sound server is not counted).")


def main():
    parser = argparse.ArgumentParser(description="Decodes WAV files with fldigi, headless.")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--jobs", type=int, default=0, help="fldigi instances (default: one per file, up to 8)")
    parser.add_argument("--pitch", type=float, default=650, help="carrier (Hz)")
    parser.add_argument("--set", action="append", default=[], metavar="KEY=VALUE",
                        help="another fldigi_def.xml setting, to try one (repeatable)")
    parser.add_argument("--no-afc", action="store_true", help="carrier tracking off")
    parser.add_argument("--squelch", type=float, help="squelch on at this level (default: off)")
    args = parser.parse_args()
    jobs = args.jobs or min(len(args.files), 8)
    config = dict(item.split("=", 1) for item in args.set)
    with Peer(jobs, config, not args.no_afc, args.squelch) as peer:
        results = peer.decode_all([(path, path, args.pitch) for path in args.files])
    for path in args.files:
        r = results[path]
        print(f"{path} ({r.seconds:.0f} s, fldigi CPU {r.cpu:.1f} s, X server {r.display_cpu:.1f} s): {r.text}")


if __name__ == "__main__":
    main()
