# X11 pieces the real-window benchmarks share, through ctypes: XTEST key
# presses, waiting with the DAMAGE extension until part of a window shows
# something new, windows held open for the window list, and the memory of a
# whole process tree (distinct resident pages from /proc/PID/pagemap, PSS
# beside it).
import array
import ctypes
import json
import os
import pathlib
import select
import shutil
import statistics
import subprocess
import tempfile
import time

xlib = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
xdamage = ctypes.CDLL("libXdamage.so.1")

xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XStringToKeysym.restype = ctypes.c_ulong
xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XGetImage.restype = ctypes.c_void_p
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
xlib.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
xlib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XSetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
xdamage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
xdamage.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]

# Windows may go between two requests; their errors are not fatal here.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
xlib.XSetErrorHandler(_ERROR_HANDLER)

ALL_PLANES = 0xFFFFFFFFFFFFFFFF
Z_PIXMAP = 2
DAMAGE_REPORT_NON_EMPTY = 3
DAMAGE_NOTIFY = 0


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class XClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_char_p), ("res_class", ctypes.c_char_p)]


class Display:
    def __init__(self):
        self.handle = xlib.XOpenDisplay(None)
        if not self.handle:
            raise SystemExit("cannot open the X display (run under tools/with-display)")
        self.root = xlib.XDefaultRootWindow(self.handle)
        self.fd = xlib.XConnectionNumber(self.handle)
        base, error = ctypes.c_int(), ctypes.c_int()
        if not xdamage.XDamageQueryExtension(self.handle, ctypes.byref(base), ctypes.byref(error)):
            raise SystemExit("the X server has no DAMAGE extension")
        self.damage_event = base.value + DAMAGE_NOTIFY
        self._event = ctypes.create_string_buffer(192)

    def keycode(self, name):
        return xlib.XKeysymToKeycode(self.handle, xlib.XStringToKeysym(name.encode()))

    def press(self, *names):
        codes = [self.keycode(n) for n in names]
        for code in codes:
            xtst.XTestFakeKeyEvent(self.handle, code, 1, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(self.handle, code, 0, 0)
        xlib.XFlush(self.handle)

    def focus(self):
        """The top-level window that holds the input focus (GTK focuses a child of its toplevel)."""
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        xlib.XGetInputFocus(self.handle, ctypes.byref(window), ctypes.byref(revert))
        parent = self.parent_of(window.value) if window.value > 1 else 0
        return window.value if parent in (0, self.root) else parent

    def parent_of(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not xlib.XQueryTree(self.handle, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return 0
        if children:
            xlib.XFree(children)
        return parent.value

    def pixels(self, window, area):
        """The bytes of an area (x, y, width, height) of a window, or b"" when it cannot be read."""
        x, y, width, height = area
        pointer = xlib.XGetImage(self.handle, window, x, y, width, height, ALL_PLANES, Z_PIXMAP)
        if not pointer:
            return b""
        image = XImage.from_address(pointer)
        data = ctypes.string_at(image.data, image.bytes_per_line * image.height)
        image.destroy_image(pointer)
        return data


class DamageWatch:
    """Damage reports of one window; each report is read, then cleared."""

    def __init__(self, display, window):
        self.display = display
        self.window = window
        self.damage = xdamage.XDamageCreate(display.handle, window, DAMAGE_REPORT_NON_EMPTY)
        xlib.XSync(display.handle, 0)

    def close(self):
        xdamage.XDamageDestroy(self.display.handle, self.damage)
        xlib.XSync(self.display.handle, 0)

    def _drain(self):
        damaged = False
        while xlib.XPending(self.display.handle) > 0:
            xlib.XNextEvent(self.display.handle, self.display._event)
            if ctypes.c_int.from_buffer(self.display._event).value == self.display.damage_event:
                damaged = True
        if damaged:
            xdamage.XDamageSubtract(self.display.handle, self.damage, 0, 0)
            xlib.XFlush(self.display.handle)
        return damaged

    def wait_damage(self, timeout):
        """True once the window was damaged within timeout seconds (the report is cleared)."""
        deadline = time.perf_counter() + timeout
        while True:
            if self._drain():
                return True
            left = deadline - time.perf_counter()
            if left <= 0:
                return False
            select.select([self.display.fd], [], [], left)

    def settle(self, quiet=0.15, limit=5.0):
        """Waits until the window has gone `quiet` seconds without damage (at most `limit`)."""
        deadline = time.perf_counter() + limit
        while time.perf_counter() < deadline and self.wait_damage(quiet):
            pass

    def wait_changed(self, area, before, started, timeout=3.0):
        """Seconds from `started` until the area differs from `before`, or None after timeout."""
        deadline = started + timeout
        while True:
            left = deadline - time.perf_counter()
            if left <= 0 or not self.wait_damage(left):
                return None
            now = time.perf_counter()
            if self.display.pixels(self.window, area) != before:
                return now - started


def hold_windows(count, title_of):
    """Maps `count` plain application windows and keeps them until this process ends."""
    display = Display()
    for i in range(count):
        window = xlib.XCreateSimpleWindow(display.handle, display.root, 10 + i % 40, 10 + i % 30, 320, 200, 0, 0,
                                          0x404040)
        xlib.XStoreName(display.handle, window, title_of(i).encode())
        hint = XClassHint(b"benchwin", b"BenchWin")
        xlib.XSetClassHint(display.handle, window, ctypes.byref(hint))
        xlib.XMapWindow(display.handle, window)
    xlib.XSync(display.handle, 0)
    return display


def client_count():
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True).stdout
    return out.count("0x")


def window_of(pid, name):
    """The X window of process `pid` titled exactly `name` with the role "main" (not GTK's leader window)."""
    out = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--name", f"^{name}$"],
                         capture_output=True, text=True).stdout.split()
    for wid in out:
        role = subprocess.run(["xprop", "-id", wid, "WM_WINDOW_ROLE"], capture_output=True, text=True).stdout
        if '"main"' in role:
            return int(wid)
    return None


# --- Memory of a process tree -------------------------------------------------

PAGE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
SWAPPED = 1 << 62
PFN_MASK = (1 << 55) - 1


def process_tree(pid):
    pids, pending = [], [pid]
    while pending:
        p = pending.pop()
        pids.append(p)
        try:
            for task in pathlib.Path(f"/proc/{p}/task").iterdir():
                pending += [int(c) for c in (task / "children").read_text().split()]
        except OSError:
            pass
    return pids


def resident_ranges(pid):
    """(start, end) of every mapping of pid with resident pages."""
    ranges, current = [], None
    for line in pathlib.Path(f"/proc/{pid}/smaps").read_text().splitlines():
        head = line.split(maxsplit=1)[0]
        if "-" in head and not head.endswith(":"):
            start, end = (int(v, 16) for v in head.split("-"))
            current = (start, end)
        elif head == "Rss:" and current and int(line.split()[1]) > 0:
            ranges.append(current)
        elif head == "Swap:" and current and int(line.split()[1]) > 0 and (not ranges or ranges[-1] != current):
            ranges.append(current)
    return ranges


def page_frames(pid):
    """The set of physical frames (and swap slots) the pages of pid sit on."""
    frames = set()
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for start, end in resident_ranges(pid):
            entries = array.array("Q")
            entries.frombytes(os.pread(pagemap.fileno(), (end - start) // PAGE * 8, start // PAGE * 8))
            frames.update(e & PFN_MASK for e in entries if e & PRESENT)
            frames.update(("swap", e & ~(PRESENT | SWAPPED)) for e in entries if e & SWAPPED)
    return frames


def pss_kib(pid):
    for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1])
    return 0


def command_name(pid):
    return pathlib.Path(f"/proc/{pid}/comm").read_text().strip()


def tree_memory(pid):
    """Distinct resident MiB of the whole tree, its PSS in MiB, and distinct MiB per process name."""
    everything, pss, by_name = set(), 0, {}
    for p in process_tree(pid):
        try:
            frames = page_frames(p)
            pss += pss_kib(p)
            name = command_name(p)
        except OSError:
            continue
        everything |= frames
        by_name.setdefault(name, set()).update(frames)
    mib = lambda frames: len(frames) * PAGE / 2**20
    return mib(everything), pss / 1024, {name: mib(frames) for name, frames in by_name.items()}


def tree_rollup(pid, fields=("Rss", "Anonymous", "Private_Dirty", "Shared_Clean")):
    """Per process name of the tree, the sum of these smaps_rollup fields in MiB; "File" is Rss less Anonymous."""
    by_name = {}
    for p in process_tree(pid):
        try:
            lines = pathlib.Path(f"/proc/{p}/smaps_rollup").read_text().splitlines()
            name = command_name(p)
        except OSError:
            continue
        values = {line.split(":")[0]: int(line.split()[1]) for line in lines[1:] if line.endswith("kB")}
        sums = by_name.setdefault(name, dict.fromkeys((*fields, "File"), 0.0))
        for field in fields:
            sums[field] += values.get(field, 0) / 1024
        sums["File"] += (values.get("Rss", 0) - values.get("Anonymous", 0)) / 1024
    return by_name


# --- Programs under measurement ------------------------------------------------

# "x" must change the rows: half the titles hold it, nothing else does.
def title_of(i, what):
    return f"{'xenon' if i % 2 else 'note'} {what} {i:04d}"


def snippet_title(i):
    return title_of(i, "snippet")


def fresh_home(snippets=0):
    home = pathlib.Path(tempfile.mkdtemp(prefix="kavri-bench-"))
    if snippets:
        (home / ".kavri").mkdir()
        records = [{"title": snippet_title(i), "content": f"Body of snippet {i}: " + "lorem ipsum " * 6,
                    "tags": ["bench"]} for i in range(snippets)]
        (home / ".kavri" / "snippets.json").write_text(json.dumps(records, ensure_ascii=False, indent=2))
    return home


def env_for(home):
    env = dict(os.environ)
    # The display's software-path setting is dropped, so the figures are
    # those of the programs' own web-view settings.
    env.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
    env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"), XDG_DATA_HOME=str(home / ".local/share"),
               XDG_CACHE_HOME=str(home / ".cache"))
    return env


def median_range(samples):
    if not samples:
        return "no samples"
    return f"{statistics.median(samples):.1f} ms (min {min(samples):.1f}, max {max(samples):.1f}, n {len(samples)})"


class Running:
    def __init__(self, display, binary, title, home, stderr=subprocess.DEVNULL):
        self.display, self.home = display, home
        self.binary = binary
        self.proc = subprocess.Popen([binary], env=env_for(home), stdout=subprocess.DEVNULL, stderr=stderr)
        self.window = None
        for _ in range(400):
            self.window = window_of(self.proc.pid, title)
            if self.window:
                break
            time.sleep(0.05)
        if not self.window:
            self.stop()
            raise SystemExit(f"{binary}: no window titled {title}")
        self.watch = None

    def show(self):
        # A press before the program has grabbed the hotkey does nothing, so
        # press again until the window holds the focus.
        for _ in range(10):
            self.display.press("Control_L", "space")
            deadline = time.perf_counter() + 2
            while self.display.focus() != self.window and time.perf_counter() < deadline:
                time.sleep(0.002)
            if self.display.focus() == self.window:
                break
            if self.mapped():
                self.display.press("Control_L", "space")
                time.sleep(0.5)
        else:
            raise SystemExit(f"{self.binary}: the window did not take the focus after the hotkey "
                             f"(focus on {self.display.focus():#x}, window {self.window:#x})")
        self.watch = DamageWatch(self.display, self.window)
        self.watch.settle(quiet=0.5)

    def mapped(self):
        info = subprocess.run(["xwininfo", "-id", str(self.window)], capture_output=True, text=True).stdout
        return "IsViewable" in info

    def stop(self):
        if self.watch:
            self.watch.close()
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        shutil.rmtree(self.home, ignore_errors=True)

    def area(self, top):
        info = subprocess.run(["xwininfo", "-id", str(self.window)], capture_output=True, text=True).stdout
        size = {k.strip(): int(v) for k, v in (l.split(":") for l in info.splitlines() if l.strip().startswith(("Width", "Height")))}
        return 0, top, size["Width"], size["Height"] - top

    def typing(self, area, presses, quiet):
        """Per press of "x" / BackSpace in turn: ms until the area changed; and how many were lost."""
        samples, lost, keys = [], 0, ["x", "BackSpace"]
        turn = 0
        for _ in range(presses):
            before = self.display.pixels(self.window, area)
            started = time.perf_counter()
            self.display.press(keys[turn])
            took = self.watch.wait_changed(area, before, started)
            if took is None:
                # The press went missing (or showed nothing): start again from
                # an empty search box.
                lost += 1
                if lost > max(5, presses // 10):
                    raise SystemExit(f"{self.binary}: {lost} of {presses} presses showed nothing; "
                                     "the rows do not change with the key")
                for _ in range(3):
                    self.display.press("BackSpace")
                self.watch.settle(quiet=0.3)
                turn = 0
                continue
            samples.append(took * 1000)
            turn = 1 - turn
            self.watch.settle(quiet=quiet)
        return samples, lost


