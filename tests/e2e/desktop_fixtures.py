# Fixtures for the desktop services as kavri meets them: a tray host on the
# private session bus, clipboard owners, plain client windows with known
# titles and a default handler that records what it was asked to open.
import json
import pathlib
import queue
import re
import subprocess
import tempfile
import threading
import time

import pytest

from conftest import run, wait_until, window_visible, xdotool

HERE = pathlib.Path(__file__).resolve().parent
# Debian's interpreter: the one first on PATH may lack the GObject bindings.
PYTHON_GI = "/usr/bin/python3"
FAKE_TRAY_HOST = HERE / "fake_tray_host.py"


def active_window():
    out = xdotool("getactivewindow", check=False).strip()
    return int(out) if out.isdigit() else 0


def wait_settled(predicate, duration=1.0, interval=0.05):
    """True when predicate holds at once and keeps holding for `duration` seconds."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not predicate():
            return False
        time.sleep(interval)
    return True


APP_ID = "dev.kavri.Kavri"


def bus_name_owner(name=APP_ID):
    """The pid of the process that owns a name on the session bus, or None."""
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                          "--object-path", "/org/freedesktop/DBus",
                          "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", name],
                         capture_output=True, text=True, timeout=30)
    return int(out.stdout.split()[1].rstrip(",)")) if out.returncode == 0 else None


def started(kavri):
    """The launcher toplevel, once the start-up hook has run (tray, watcher, hotkey)."""
    wid = kavri.window
    wait_until(lambda: (kavri.home / ".kavri").is_dir(), message="the start-up hook")
    # The program asks for its bus name only after the hook has grabbed the
    # hotkey, so owning it tells that a hotkey pressed now is seen. A copy
    # started beside another never gets the name; it has only a moment.
    owner = wait_until(lambda: bus_name_owner(), message="a copy of kavri owning its bus name")
    if owner != kavri.pid:
        time.sleep(0.3)
    return wid


def page_drawn(wid):
    """True once the page is drawn in the window: the line under the search bar stands out from the bar.

    A view whose page has not loaded yet is one plain colour, and keys or
    clicks sent to it are lost on the way to a page that does not exist yet."""
    with tempfile.TemporaryDirectory() as scratch:
        shot = pathlib.Path(scratch) / "page.png"
        if subprocess.run(["import", "-window", str(wid), str(shot)], capture_output=True, timeout=60).returncode:
            return False
        line, bar = run("convert", str(shot), "-format", "%[pixel:p{600,64}] %[pixel:p{600,63}]", "info:").split()
        return line != bar


def press_hotkey_until(kavri, keys, visible):
    """Presses the hotkey once and waits for the launcher to be shown (or hidden); shown means
    in front, with the focus and the page drawn, the way a user sees it before typing."""
    wid = kavri.window
    xdotool("key", keys)
    wait_until(lambda: window_visible(wid) == visible, timeout=30,
               message=f"the launcher {'shown' if visible else 'hidden'} after {keys}")
    if visible:
        wait_until(lambda: active_window() == wid, timeout=30, message="the launcher focused")
        wait_until(lambda: page_drawn(wid), timeout=60, message="the page drawn in the launcher")
    return wid


def write_snippets(home, snippets):
    folder = pathlib.Path(home) / ".kavri"
    folder.mkdir(exist_ok=True)
    (folder / "snippets.json").write_text(json.dumps(snippets, ensure_ascii=False, indent=2), encoding="utf-8")


# The settings the page assumes before it has loaded any; the host fills in
# the Desktop folder, which the page cannot know.
PAGE_DEFAULT_SETTINGS = HERE.parents[1] / "page" / "src" / "lib" / "default-settings.json"


def write_settings(home, **fields):
    settings = json.loads(PAGE_DEFAULT_SETTINGS.read_text(encoding="utf-8"))
    settings["search_dirs"] = [str(pathlib.Path(home) / "Desktop")]
    settings.update(fields)
    folder = pathlib.Path(home) / ".kavri"
    folder.mkdir(exist_ok=True)
    (folder / "settings.json").write_text(json.dumps(settings, ensure_ascii=False, indent=2), encoding="utf-8")


# --- the tray host -----------------------------------------------------------

class TrayHost:
    """A StatusNotifierWatcher on the private bus; reads and clicks item menus."""

    def __init__(self):
        self._items = queue.Queue()
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen([PYTHON_GI, str(FAKE_TRAY_HOST), "watch"], stdout=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, text=True)
        assert self.proc.stdout.readline().strip() == "READY"
        threading.Thread(target=self._read, args=(self.proc,), daemon=True).start()
        return self

    def _read(self, proc):
        for line in proc.stdout:
            parts = line.split()
            if len(parts) == 3 and parts[0] == "ITEM":
                self._items.put((parts[1], parts[2]))

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=5)
        self.proc = None

    def wait_item(self, timeout=60):
        """(bus name, object path) of the next item that registers."""
        try:
            return self._items.get(timeout=timeout)
        except queue.Empty:
            pytest.fail(f"no tray item registered within {timeout} s")

    def no_item(self, timeout):
        try:
            item = self._items.get(timeout=timeout)
        except queue.Empty:
            return True
        pytest.fail(f"unexpected tray item {item}")

    @staticmethod
    def _tool(*args):
        return run(PYTHON_GI, str(FAKE_TRAY_HOST), *args)

    def layout(self, item):
        return json.loads(self._tool("layout", *item))

    def labels(self, item):
        """The visible menu as labels: a submenu is (label, [labels])."""
        def shape(entry):
            children = [c for c in entry["children"] if c["visible"]]
            return (entry["label"], [shape(c) for c in children]) if entry.get("submenu") else entry["label"]
        return shape(self.layout(item))[1]

    def click(self, item, *labels):
        self._tool("click", *item, *labels)

    def click_id(self, item, item_id):
        self._tool("event", *item, str(item_id))

    def middle_click(self, item):
        self._tool("middle", *item)


@pytest.fixture
def tray_host():
    host = TrayHost().start()
    yield host
    host.stop()


# --- the clipboard ------------------------------------------------------------

class Clipboard:
    def __init__(self, folder):
        self._folder = folder
        self._owners = []

    def copy(self, data, target="UTF8_STRING"):
        """Puts bytes or text on the clipboard the way a program that copies does."""
        path = self._folder / f"clip-{len(self._owners)}"
        path.write_bytes(data if isinstance(data, bytes) else data.encode("utf-8"))
        # -quiet keeps xclip in the foreground, owning the clipboard until
        # another program takes it over or the test stops it; -verbose has it
        # say when it has handed the text over ("Waiting for selection request
        # number N" after the N-1st), which is how a test knows it was read.
        owner = subprocess.Popen(["xclip", "-quiet", "-verbose", "-selection", "clipboard", "-t", target, "-i",
                                  str(path)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        owner.handed_over = 0
        threading.Thread(target=self._count_handovers, args=(owner,), daemon=True).start()
        self._owners.append(owner)
        wait_until(lambda: self.targets() != [], timeout=30, message="xclip owning the clipboard")
        return owner

    @staticmethod
    def _count_handovers(owner):
        for line in owner.stdout:
            number = re.search(r"selection request number (\d+)", line)
            if number:
                owner.handed_over = int(number.group(1)) - 1

    def wait_read(self, owner):
        """Waits until the text of this copy has been read from the clipboard at least once (asking
        for its targets does not count)."""
        wait_until(lambda: owner.handed_over >= 1, message="the copy read from the clipboard")

    def targets(self):
        out = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], capture_output=True,
                             text=True, timeout=10)
        return out.stdout.split() if out.returncode == 0 else []

    def text(self):
        out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=10)
        return out.stdout.decode("utf-8") if out.returncode == 0 else None

    def stop(self):
        for owner in self._owners:
            if owner.poll() is None:
                owner.terminate()
                owner.wait(timeout=5)


@pytest.fixture
def clipboard(tmp_path):
    board = Clipboard(tmp_path)
    yield board
    board.stop()


# --- client windows -------------------------------------------------------------

def clients():
    """{X id: title} of the window manager's clients."""
    found = {}
    for line in run("wmctrl", "-l", check=False).splitlines():
        fields = line.split(None, 3)
        if len(fields) >= 3:
            found[int(fields[0], 16)] = fields[3] if len(fields) == 4 else ""
    return found


def client_titled(title):
    return next((wid for wid, name in clients().items() if name == title), None)


class ClientWindows:
    def __init__(self):
        self._procs = {}

    def open(self, title, env=None):
        """An xmessage window with this exact title; returns its X id once managed."""
        name = f"kavri-e2e-{len(self._procs)}-{time.monotonic_ns()}"
        proc = subprocess.Popen(["xmessage", "-name", name, "-title", title, title], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        def managed():
            found = xdotool("search", "--onlyvisible", "--classname", f"^{name}$", check=False).split()
            return next((int(w) for w in found if int(w) in clients()), None)
        wid = wait_until(managed, timeout=60, message=f"the window {title!r}")
        self._procs[wid] = proc
        return wid

    def close(self, wid):
        proc = self._procs.pop(wid)
        proc.terminate()
        proc.wait(timeout=5)
        wait_until(lambda: wid not in clients(), timeout=30, message="the window gone")

    def close_all(self):
        for wid in list(self._procs):
            self.close(wid)


@pytest.fixture
def client_windows():
    windows = ClientWindows()
    yield windows
    windows.close_all()


# --- the default handler ------------------------------------------------------

RECORDER = """#!/bin/sh
# Records each argument it was started with, one per line.
for arg in "$@"; do printf '%s\\n' "$arg" >> "{log}"; done
"""

DESKTOP_ENTRY = """[Desktop Entry]
Type=Application
Name=kavri test opener
Exec={recorder} %u
MimeType=x-scheme-handler/https;x-scheme-handler/http;text/plain;inode/directory;
NoDisplay=true
"""


class OpenerLog:
    def __init__(self, path):
        self.path = path

    def lines(self):
        return self.path.read_text(encoding="utf-8").splitlines() if self.path.exists() else []

    def wait_lines(self, count, timeout=60):
        wait_until(lambda: len(self.lines()) >= count, timeout=timeout, message=f"{count} opened targets")
        return self.lines()


@pytest.fixture
def opener_log(kavri_env):
    """Makes a recorder the desktop's default handler for web addresses, text files and folders."""
    home = pathlib.Path(kavri_env["HOME"])
    log = home.parent / "opened.log"
    recorder = home.parent / "recorder.sh"
    recorder.write_text(RECORDER.format(log=log))
    recorder.chmod(0o755)
    applications = pathlib.Path(kavri_env["XDG_DATA_HOME"]) / "applications"
    applications.mkdir(parents=True)
    (applications / "kavri-test-opener.desktop").write_text(DESKTOP_ENTRY.format(recorder=recorder))
    config = pathlib.Path(kavri_env["XDG_CONFIG_HOME"])
    config.mkdir(parents=True, exist_ok=True)
    (config / "mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(
            f"{kind}=kavri-test-opener.desktop\n"
            for kind in ("x-scheme-handler/https", "x-scheme-handler/http", "text/plain", "inode/directory")))
    # The associations above win over any of the machine's; the system's
    # MIME database stays, so that files get their content types.
    kavri_env["XDG_DATA_DIRS"] = "/usr/share"
    kavri_env["XDG_CONFIG_DIRS"] = str(config / "none")
    return OpenerLog(log)
