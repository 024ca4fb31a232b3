# Fixtures for driving the real build/kavri on the display that tools/test
# provides (tools/with-display: Xvfb, openbox, a private session bus).
#
#   def test_something(kavri):           # a fresh kavri with an empty temp HOME
#       wid = kavri.window                # X id of the launcher toplevel titled "Kavri"
#       xdotool("key", "ctrl+space")      # drive it like a user
#       wait_until(lambda: window_visible(wid), message="launcher shown")
#       x, y, w, h = window_geometry(wid)
#       screenshot(wid, kavri.home / "shot.png")
#       kavri.stop()                      # or kavri.wait_exit() after Alt+F4
#
# kavri.home is the HOME of that process (XDG_CONFIG_HOME, XDG_DATA_HOME and
# XDG_CACHE_HOME point below it); kavri.env is its whole environment, so a
# test may prepare files in it before asking for `kavri` (see `kavri_env`).
# Another binary can be tested with: pytest --kavri-binary PATH tests/e2e

import os
import pathlib
import re
import shutil
import signal
import subprocess
import tempfile
import time

import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]


def pytest_addoption(parser):
    parser.addoption("--kavri-binary", default=str(REPO / "build" / "kavri"),
                     help="the kavri program to test (default: build/kavri)")
    parser.addoption("--kavri-install-build", default=str(REPO / "build-release"),
                     help="the build folder whose install and Debian package are tested (default: build-release/)")


def wait_until(predicate, timeout=60.0, interval=0.05, message="condition"):
    """Polls predicate until it returns a true value, which is returned; fails after timeout.

    The timeouts are generous because they only bound how long a failure
    takes to show: on a loaded machine a window or an answer can take many
    seconds, and a test passes as soon as it arrives."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            pytest.fail(f"timed out after {timeout} s waiting for {message}")
        time.sleep(interval)


def run(*args, check=True, timeout=10):
    """Runs a command and returns its stdout as text."""
    result = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def xdotool(*args, check=True):
    return run("xdotool", *map(str, args), check=check)


# xdotool types a character that has no key by mapping it onto a spare key,
# pressing that key and mapping it back at once. The program looks the key
# up only when it handles the press, and on a busy machine that is after the
# mapping went back: the character is lost or comes out as another one. So
# every character a test types gets a key of its own first, for as long as
# the display lives, and xdotool finds it already on the keyboard.
_typed_keys = {}  # DISPLAY -> {character: keycode}


def _keymap():
    """{keycode: [keysym names]} of the display's core keyboard mapping."""
    keymap = {}
    for line in run("xmodmap", "-pke").splitlines():
        match = re.match(r"keycode\s+(\d+)\s*=(.*)", line)
        if match:
            keymap[int(match.group(1))] = match.group(2).split()
    return keymap


def _keysym(character):
    code = ord(character)
    return f"0x{code:04x}" if code < 0x100 else f"U{code:04X}"


def give_keys_to(text):
    """Maps each character of text that the keyboard lacks onto a media key nobody presses here."""
    assigned = _typed_keys.setdefault(os.environ.get("DISPLAY"), {})
    keymap = _keymap()
    present = {name for names in keymap.values() for name in names}
    missing = sorted({c for c in text if c not in assigned and c.isprintable() and ord(c) > 0x7e
                      and _keysym(c) not in present})
    if not missing:
        return
    modifier_keys = {int(code, 16) for code in re.findall(r"\((0x[0-9a-f]+)\)", run("xmodmap", "-pm"))}
    spare = [code for code, names in sorted(keymap.items(), reverse=True)
             if names and code not in modifier_keys and code not in assigned.values()
             and all(name.startswith("XF86") or name == "NoSymbol" for name in names)]
    if len(spare) < len(missing):
        pytest.fail(f"no spare keys left to type {missing!r}")
    expressions = []
    for character, code in zip(missing, spare):
        assigned[character] = code
        expressions += ["-e", f"keycode {code} = {_keysym(character)} {_keysym(character)}"]
    run("xmodmap", *expressions)


def type_text(text, delay=40):
    """Types text into the focused window the way a keyboard would."""
    give_keys_to(text)
    xdotool("type", "--delay", delay, "--", text)


def find_toplevels(pid, title="Kavri"):
    """X ids of the windows of process pid titled exactly `title` (mapped or not)."""
    # xdotool matches names without regard to case, and GTK's hidden group
    # leader and the tray's window are both called "kavri".
    out = xdotool("search", "--all", "--pid", pid, "--name", f"^{re.escape(title)}$", check=False)
    return [int(wid) for wid in out.split()
            if xdotool("getwindowname", wid, check=False).rstrip("\n") == title]


def window_visible(wid):
    """True when the window is mapped and viewable."""
    out = run("xwininfo", "-id", str(wid), check=False)
    return "Map State: IsViewable" in out


def window_geometry(wid):
    """(x, y, width, height) of the window's client area in root coordinates."""
    out = run("xwininfo", "-id", str(wid))
    field = lambda label: int(re.search(rf"{label}:\s+(-?\d+)", out).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
            field("Width"), field("Height"))


def window_property(wid, name):
    """The xprop text of one property ("" when it is not set)."""
    out = run("xprop", "-id", str(wid), name, check=False)
    return "" if "not found" in out or "no such atom" in out else out.strip()


def screen_size():
    out = run("xdpyinfo")
    width, height = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", out).groups()
    return int(width), int(height)


def screenshot(wid, path):
    """Saves a PNG of the window's content and returns the path."""
    path = pathlib.Path(path)
    run("import", "-window", str(wid), str(path), timeout=30)
    return path


class Kavri:
    def __init__(self, binary, home, env, args=()):
        self.home = home
        self.env = env
        self.log_path = home.parent / "kavri.log"
        self._log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([binary, *args], env=env, stdin=subprocess.DEVNULL,
                                     stdout=self._log, stderr=subprocess.STDOUT)
        self.pid = self.proc.pid
        self._window = None

    @property
    def window(self):
        """The launcher toplevel; waits until the program has created it."""
        if self._window is None:
            def found():
                if self.proc.poll() is not None:
                    pytest.fail(f"kavri exited with {self.proc.returncode}: {self.output()}")
                ids = find_toplevels(self.pid)
                return ids[0] if len(ids) == 1 else None
            self._window = wait_until(found, timeout=60, message="the launcher toplevel")
        return self._window

    def output(self):
        """What the program wrote to stdout and stderr so far."""
        self._log.flush()
        return self.log_path.read_text(errors="replace")

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=30):
        """Waits for the program to end by itself and returns its exit code."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            pytest.fail(f"kavri did not exit within {timeout} s")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self._log.close()


@pytest.fixture
def kavri_env():
    """The environment for the next kavri: a fresh HOME with XDG folders below it."""
    root = pathlib.Path(tempfile.mkdtemp(prefix="kavri-e2e-"))
    home = root / "home"
    home.mkdir()
    env = dict(os.environ)
    env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
               XDG_DATA_HOME=str(home / ".local" / "share"), XDG_CACHE_HOME=str(home / ".cache"))
    env.pop("USERPROFILE", None)
    yield env
    shutil.rmtree(root, ignore_errors=True)


@pytest.fixture
def start_kavri(request, kavri_env):
    """Starts kavri processes in the fixture's HOME (extra program arguments allowed); stops them all."""
    binary = request.config.getoption("--kavri-binary")
    if "DISPLAY" not in os.environ:
        pytest.fail("the end-to-end tests need an X display: run them under tools/with-display")
    if not os.access(binary, os.X_OK):
        pytest.fail(f"{binary} is not built")
    started = []

    def start(*args):
        app = Kavri(binary, pathlib.Path(kavri_env["HOME"]), kavri_env, args)
        started.append(app)
        return app

    yield start
    for app in started:
        app.stop()


@pytest.fixture
def kavri(start_kavri):
    """One running kavri with a fresh temp HOME."""
    return start_kavri()
