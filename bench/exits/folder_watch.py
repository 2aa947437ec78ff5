"""inotify on one folder, through libc: tells the moment a file appears or is renamed, so that a
kill can land inside a save that lasts only milliseconds."""

import ctypes
import ctypes.util
import os
import select
import struct
import time

IN_MOVED_FROM = 0x00000040
IN_MOVED_TO = 0x00000080
IN_CREATE = 0x00000100
IN_DELETE = 0x00000200
IN_NONBLOCK = 0o4000
IN_CLOEXEC = 0o2000000

_EVENT = struct.Struct("iIII")  # wd, mask, cookie, len; then len bytes of name

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)


class FolderWatch:
    def __init__(self, folder, mask=IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE):
        self.fd = _libc.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if _libc.inotify_add_watch(self.fd, os.fsencode(folder), mask) < 0:
            os.close(self.fd)
            raise OSError(ctypes.get_errno(), "inotify_add_watch")
        self.pending = []

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], max(0.0, timeout))
        if not ready:
            return
        data = os.read(self.fd, 65536)
        at = 0
        while at + _EVENT.size <= len(data):
            _, mask, _, length = _EVENT.unpack_from(data, at)
            name = data[at + _EVENT.size : at + _EVENT.size + length].rstrip(b"\0")
            self.pending.append((mask, os.fsdecode(name)))
            at += _EVENT.size + length

    def wait_for(self, predicate, timeout):
        """The first (mask, name) event for which predicate holds, or None after `timeout` s."""
        deadline = time.monotonic() + timeout
        while True:
            while self.pending:
                event = self.pending.pop(0)
                if predicate(*event):
                    return event
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self._read(left)

    def close(self):
        os.close(self.fd)
