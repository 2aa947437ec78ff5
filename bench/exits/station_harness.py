"""The pieces both measurements share: a private X server, the serial shim's modem lines, the
data folder with a long stored text, the station started under them, and driving its main
window with xdotool (XTEST: real pointer and key events, as a person's).

Every path the station writes (data folder, key log, preferences, shim state) is in one fresh
folder per run, so a run neither reads nor disturbs the user's own station files.
"""

import ctypes
import ctypes.util
import mmap
import os
import resource
import shutil
import signal
import struct
import subprocess
import tempfile
import time
from pathlib import Path

TIOCM_DTR = 0x002
TIOCM_RTS = 0x004

# ShimState as the shim lays it out (tests/shim/shim_state.hpp): seven 32-bit words, padding
# to 8, then 1 << 16 entries of {int64 CLOCK_MONOTONIC ns, uint32 lines, 4 bytes padding}.
SHIM_LOG_CAPACITY = 1 << 16
SHIM_LOG_OFFSET = 32
SHIM_ENTRY = struct.Struct("<qI4x")
SHIM_STATE_SIZE = SHIM_LOG_OFFSET + SHIM_ENTRY.size * SHIM_LOG_CAPACITY
SHIM_LINES_OFFSET = 0
SHIM_LOGGED_OFFSET = 24

# The main window's controls, in client pixels (src/ui/main_window.cpp): centres.
F3_BUTTON = (157, 70)
TYPING_LINE = (390, 115)
SPEED_UP_ARROW = (240, 474)  # upper half of the 20 x 20 arrow control at (230, 470)
SAVE_JOURNAL_BUTTON = (220, 540)
EXIT_BUTTON = (725, 540)
MAIN_WINDOW_TITLE = "Прием и передача кода Морзе"
JOURNAL_QUESTION_TITLE = "Журнал"

SETTINGS_FILE = "Установки.txt"
JOURNAL_FILE = "ЖУРНАЛ.txt"

# "ПАРИЖ " is the 50-unit word speeds are counted in; a few hundred of them outlast any
# measurement even at the top speed, and stay far under the keyer's reserved queue.
LONG_TEXT = "ПАРИЖ " * 400


def temporary_names(folder):
    """Files a save leaves while it is under way (src/files: ".<target>.<pid>.<n>.<r>.tmp"),
    and anything else that looks like a half-written file."""
    if not folder.exists():
        return []
    endings = (".tmp", ".temp", ".part", ".new", "~", ".swp")
    return sorted(p.name for p in folder.iterdir() if p.name.endswith(endings))


def write_settings(data_folder, f3_text=LONG_TEXT):
    """The settings file with the F3 stored text. Its reader cuts fields at "=" and ";" and stops
    at the first one missing, so the entries left out keep their defaults."""
    data_folder.mkdir(parents=True, exist_ok=True)
    line = f"МойПозывной=RA3AAA;ОбщийВызов=CQ;F3={f3_text};\r\n"
    (data_folder / SETTINGS_FILE).write_bytes(line.encode("cp1251"))


def write_journal(data_folder, lines):
    """A journal file of `lines` entries, newest first, in the station's own form."""
    data_folder.mkdir(parents=True, exist_ok=True)
    entries = []
    for i in range(lines):
        day, minute = divmod(i, 1440)
        hour, minute = divmod(minute, 60)
        entries.append(
            f"ПАРИЖ ТЕСТ {i}  7,0{i % 10} МГц {1 + day % 28:02d}:12:2026__{hour:02d}:{minute:02d}:00 GMT\r\n"
        )
    (data_folder / JOURNAL_FILE).write_bytes("".join(entries).encode("cp1251"))


class XServer:
    """A private Xvfb; the display number is the one it picked (-displayfd)."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def alive(self):
        return self.process.poll() is None

    def kill(self):
        """The X connection lost: the server gone at once."""
        self.process.kill()
        self.process.wait()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class ShimLines:
    """The test's side of the serial shim: a pty whose slave the shim makes a serial port, and
    the state file that holds its lines after the station has ended."""

    def __init__(self, state_file):
        self.master, self.slave = os.openpty()
        self.device = os.ttyname(self.slave)
        self.state_file = Path(state_file)
        fd = os.open(self.state_file, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o600)
        os.ftruncate(fd, SHIM_STATE_SIZE)
        self.map = mmap.mmap(fd, SHIM_STATE_SIZE, mmap.MAP_SHARED, mmap.PROT_READ | mmap.PROT_WRITE)
        os.close(fd)
        # Linux raises DTR and RTS on open; the emulated port starts that way.
        struct.pack_into("<I", self.map, SHIM_LINES_OFFSET, TIOCM_DTR | TIOCM_RTS)

    def environment(self, shim_library):
        return {"LD_PRELOAD": str(shim_library), "DIDADA_SHIM_TTY": self.device, "DIDADA_SHIM_STATE": str(self.state_file)}

    def lines(self):
        return struct.unpack_from("<I", self.map, SHIM_LINES_OFFSET)[0]

    def outputs(self):
        """Every DTR or RTS write so far: (CLOCK_MONOTONIC ns, lines after it)."""
        logged = min(struct.unpack_from("<I", self.map, SHIM_LOGGED_OFFSET)[0], SHIM_LOG_CAPACITY)
        return [SHIM_ENTRY.unpack_from(self.map, SHIM_LOG_OFFSET + i * SHIM_ENTRY.size) for i in range(logged)]

    def logged(self):
        return struct.unpack_from("<I", self.map, SHIM_LOGGED_OFFSET)[0]

    def close(self):
        self.map.close()
        os.close(self.slave)
        os.close(self.master)


def dtr_changes(outputs, with_times=False):
    """The DTR levels the shim's writes made, each change once, counted from key-up: the
    opening's clearing of the DTR Linux raised is not a change. With times: (CLOCK_MONOTONIC
    s, level), the clock of time.monotonic()."""
    changes = []
    down = False
    for time_ns, lines in outputs:
        now = bool(lines & TIOCM_DTR)
        if now != down:
            changes.append((time_ns / 1e9, now) if with_times else now)
        down = now
    return changes


def key_log_lines(path):
    """The key log's records as (microseconds, key down); a torn last line is dropped."""
    records = []
    try:
        text = Path(path).read_text()
    except FileNotFoundError:
        return records
    for line in text.splitlines():
        fields = line.split()
        if len(fields) == 2 and fields[1] in ("0", "1"):
            records.append((int(fields[0]), fields[1] == "1"))
    return records


def key_log_changes(records):
    """The levels the key log says were written, each change once, counted from key-up (the
    log also records a write that repeats the level, which reaches no line)."""
    changes = []
    down = False
    for _, now in records:
        if now != down:
            changes.append(now)
        down = now
    return changes


def no_core_dumps():
    # A SIGSEGV try must not leave a core file per try in the working folder.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Station:
    """The station program under a private X server, in a fresh folder."""

    def __init__(self, program, display, folder, port, key_log=None, extra_env=None, log_name="stderr.txt"):
        self.folder = Path(folder)
        self.data = self.folder / "data"
        self.home = self.folder / "home"
        self.home.mkdir(parents=True, exist_ok=True)
        self.home.chmod(0o700)  # Qt wants its runtime folder private
        env = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "LD_PRELOAD", "DIDADA_SHIM_TTY", "DIDADA_SHIM_STATE"):
            env.pop(name, None)
        env.update(
            {
                "DISPLAY": display,
                "HOME": str(self.home),
                "XDG_CONFIG_HOME": str(self.home / ".config"),
                "XDG_DATA_HOME": str(self.home / ".local/share"),
                "XDG_RUNTIME_DIR": str(self.home),
                "NO_AT_BRIDGE": "1",
            }
        )
        env.update(extra_env or {})
        args = [str(program), "--port", port, "--data-dir", str(self.data)]
        if key_log is not None:
            args += ["--key-log", str(key_log)]
        self.stderr_path = self.folder / log_name
        self.stderr = open(self.stderr_path, "wb")
        self.display = display
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            args,
            cwd=self.folder,
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=self.stderr,
            stderr=self.stderr,
            preexec_fn=no_core_dumps,
        )
        self.pid = self.process.pid
        self.window = None

    def xdotool(self, *args, timeout=10):
        env = dict(os.environ, DISPLAY=self.display)
        done = subprocess.run(
            ["xdotool", *map(str, args)], env=env, capture_output=True, text=True, timeout=timeout, check=False
        )
        return done.stdout.strip()

    def find_windows(self, title):
        out = self.xdotool("search", "--onlyvisible", "--name", title)
        return [w for w in out.split() if w]

    def wait_for_window(self, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.process.poll() is None:
            found = self.find_windows(MAIN_WINDOW_TITLE)
            if found:
                self.window = found[0]
                return self.window
            time.sleep(0.05)
        return None

    def click(self, point, window=None):
        self.xdotool("mousemove", "--window", window or self.window, point[0], point[1], "click", "1")

    def click_in_background(self, point):
        """The click sent while the caller watches for what it does (a save lasts milliseconds,
        less than xdotool takes to return)."""
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.Popen(
            ["xdotool", "mousemove", "--window", self.window, str(point[0]), str(point[1]), "click", "1"],
            env=env,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def send_stored_text(self):
        """F3's stored text into the typing line (the F3 button appends it), then Enter."""
        self.click(F3_BUTTON)
        self.click(TYPING_LINE)
        self.key("Return")

    def close_box(self):
        """What a window manager sends when the close box is clicked: WM_DELETE_WINDOW."""
        send_delete_window(self.display, int(self.window))

    def alive(self):
        return self.process.poll() is None

    def signal(self, number):
        if self.alive():
            os.kill(self.pid, number)

    def wait(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def finish(self, timeout=10):
        """The exit status (negative: the signal), killing a station that did not end."""
        code = self.wait(timeout)
        if code is None:
            self.process.kill()
            self.process.wait()
            code = "hung"
        self.stderr.close()
        return code


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_delete_window(display, window):
    """WM_PROTOCOLS / WM_DELETE_WINDOW to `window`, as ICCCM has a window manager send it."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    event = _XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.send_event = 1
    event.xclient.display = connection
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


def fresh_folder(prefix):
    return Path(tempfile.mkdtemp(prefix=prefix))


def remove_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)


def signal_name(code):
    if isinstance(code, int) and code < 0:
        try:
            return signal.Signals(-code).name
        except ValueError:
            return f"signal {-code}"
    return str(code)
