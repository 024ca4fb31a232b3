# The program's life as a user sees it: a resident process with a hidden
# launcher, shown by the hotkey, ended by closing the window.
import subprocess
import time

import pytest

from conftest import (REPO, run, screen_size, screenshot, wait_until, window_geometry, window_property,
                      window_visible, xdotool)
from desktop_fixtures import started
from test_recovery import web_processes


def show_with_hotkey(kavri):
    wid = kavri.window
    # The start-up hook reads the settings (creating the data directory) just
    # before it grabs the hotkey, so a first press may still come too early:
    # press again only when the window has stayed hidden for a while.
    wait_until(lambda: (kavri.home / ".kavri").is_dir(), message="the start-up hook")
    def shown():
        xdotool("key", "ctrl+space")
        return holds_within(lambda: window_visible(wid), seconds=3)
    wait_until(shown, timeout=15, interval=0, message="the hotkey to show the launcher")
    return wid


def holds_within(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return False


def distinct_colours(png):
    return int(run("identify", "-format", "%k", str(png)))


def test_starts_resident_with_no_visible_window_and_an_empty_data_directory(kavri):
    wid = kavri.window
    wait_until(lambda: (kavri.home / ".kavri").is_dir(), message="the data directory")
    assert not window_visible(wid)
    assert xdotool("search", "--all", "--onlyvisible", "--pid", kavri.pid, check=False).split() == []
    assert kavri.running()
    assert list((kavri.home / ".kavri").iterdir()) == []


def test_the_program_itself_loads_no_graphics_driver(kavri):
    # The page is drawn in software, so a GPU driver (and the LLVM it brings)
    # in the program's own process is only memory and start-up time spent.
    started(kavri)
    wait_until(lambda: web_processes(kavri) or None, message="the web process")
    with open(f"/proc/{kavri.pid}/maps") as maps:
        loaded = {line.split()[-1].rsplit("/", 1)[-1] for line in maps if "/" in line}
    assert sorted(name for name in loaded if "_dri.so" in name or name.startswith("libLLVM")) == []


def test_hotkey_shows_the_launcher_centred_undecorated_and_in_the_taskbar(kavri):
    wid = show_with_hotkey(kavri)
    width, height = screen_size()
    assert window_geometry(wid) == ((width - 1100) // 2, (height - 700) // 2, 1100, 700)
    assert window_property(wid, "_NET_FRAME_EXTENTS").endswith("= 0, 0, 0, 0")
    assert window_property(wid, "WM_WINDOW_ROLE").endswith('= "main"')
    assert "_NET_WM_WINDOW_TYPE_NORMAL" in window_property(wid, "_NET_WM_WINDOW_TYPE")
    assert "SKIP_TASKBAR" not in window_property(wid, "_NET_WM_STATE")
    assert "_NET_WM_ICON" in window_property(wid, "_NET_WM_ICON")[:40]
    wait_until(lambda: int(xdotool("getactivewindow", check=False) or 0) == wid, message="the launcher focused")
    # The page draws into the shown window: it does not stay one flat colour.
    wait_until(lambda: distinct_colours(screenshot(wid, kavri.home.parent / "shown.png")) > 1,
               timeout=20, interval=0.2, message="the page drawn in the window")


def test_closing_the_window_with_alt_f4_ends_the_program_with_exit_code_0(kavri):
    wid = show_with_hotkey(kavri)
    wait_until(lambda: int(xdotool("getactivewindow", check=False) or 0) == wid, message="the launcher focused")
    xdotool("key", "alt+F4")
    assert kavri.wait_exit(timeout=10) == 0


def test_screenshot_flag_shows_the_launcher_once_saves_a_png_and_exits_0(start_kavri, tmp_path):
    png = tmp_path / "launcher.png"
    app = start_kavri("--screenshot", str(png))
    assert app.wait_exit(timeout=60) == 0, app.output()
    assert run("identify", "-format", "%w %h %m", str(png)) == "1100 700 PNG"
    assert distinct_colours(png) > 1


def test_without_a_display_it_says_so_in_one_line_and_exits(request, kavri_env):
    env = {key: value for key, value in kavri_env.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([request.config.getoption("--kavri-binary")], env=env, capture_output=True,
                            text=True, timeout=30)
    assert result.returncode == 101
    lines = result.stderr.strip().splitlines()
    assert len(lines) == 1 and "display" in lines[0], result.stderr


@pytest.mark.parametrize("args", [["--no-such-flag"], ["--screenshot"]])
def test_a_wrong_command_line_is_refused(request, kavri_env, args):
    result = subprocess.run([request.config.getoption("--kavri-binary"), *args], env=kavri_env,
                            capture_output=True, text=True, timeout=30)
    assert result.returncode == 2
    assert "usage: kavri" in result.stderr
