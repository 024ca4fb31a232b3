# The result list in the real window: rows fetched again each time the
# launcher is shown, and a pointer left resting over the list that must not
# take the selection when the rows scroll under it.
import json
import pathlib
import sys
import time

import pytest

from conftest import REPO

sys.path.insert(0, str(REPO / "bench"))
import xbench  # noqa: E402  the X server's own picture of a window, read fast

from conftest import run, type_text, wait_until, window_geometry, window_visible, xdotool
from desktop_fixtures import (active_window, client_windows, clipboard, opener_log,  # noqa: F401
                              press_hotkey_until, started, write_settings)
from journey_fixtures import LIST_TOP, LauncherView, near, pixel, pointer_out_of_the_way  # noqa: F401


def wait_rows(view, count, timeout=60):
    wait_until(lambda: view.row_count() == count, timeout=timeout, message=f"{count} rows drawn")


def type_until_rows(view, text, at_least):
    """Types a query that every tail of itself matches too, again if the first keys after a show were lost."""
    def typed():
        xdotool("key", "ctrl+a", "BackSpace")
        type_text(text)
        try:
            wait_until(lambda: view.row_count() >= at_least, timeout=3, message=f"rows for {text!r}")
        except BaseException:
            return False
        return True
    wait_until(typed, timeout=30, interval=0, message=f"at least {at_least} rows for {text!r}")


def test_windows_opened_or_closed_while_hidden_show_as_soon_as_the_launcher_does(kavri, client_windows,
                                                                                 tmp_path):
    started(kavri)
    first = client_windows.open("kavri fresh one")
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    view = LauncherView(kavri.window, tmp_path)
    type_until_rows(view, "fresh", 1)
    wait_rows(view, 1)

    # The hotkey hides the launcher and keeps the query; nothing is typed after.
    press_hotkey_until(kavri, "ctrl+space", visible=False)
    client_windows.open("kavri fresh two")
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    wait_rows(view, 2)

    press_hotkey_until(kavri, "ctrl+space", visible=False)
    client_windows.close(first)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    wait_rows(view, 1)


FILES = 500
# The Files button of the tab group, in window coordinates.
FILES_TAB = (97, 31)
SEARCH_BOX = (600, 32)
ACTIVE_TAB = (0x3F, 0x3F, 0x46)


@pytest.fixture
def many_files(kavri_env):
    folder = pathlib.Path(kavri_env["HOME"]) / "many"
    folder.mkdir()
    for i in range(FILES):
        (folder / f"item-{i:03}.txt").write_text("x\n", encoding="utf-8")
    write_settings(kavri_env["HOME"], search_dirs=[str(folder)], search_debounce_ms=0)
    return folder


def on_files_tab(view):
    """Clicks the Files tab until it is drawn as the active one."""
    def active():
        xdotool("mousemove", 0, 0)
        # The active tab's button is a lighter grey than the plate around it.
        if near(pixel(view.capture(), FILES_TAB[0] - 18, FILES_TAB[1]), ACTIVE_TAB, 8):
            return True
        view.click(*FILES_TAB)
        return False
    wait_until(active, interval=0.3, message="the Files tab")


def wait_until_still(view):
    """Waits until two captures of the window a moment apart are the same."""
    last = [None]

    def still():
        # The pixels' signature: the PNG's bytes carry the time of capture.
        now = run("identify", "-format", "%#", str(view.capture()))
        same = now == last[0]
        last[0] = now
        return same
    wait_until(still, interval=0.2, message="the list at rest")


def open_with_keys(kavri, opener_log, keys, pointer_on_list):
    """Shows the launcher on the Files tab, lists every file, moves with keys and opens the row with Enter."""
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    view = LauncherView(kavri.window, kavri.home.parent)
    on_files_tab(view)
    # A click into the search box makes sure it has the keys on a loaded
    # machine, where the page is sometimes late to take them after a show.
    view.click(*SEARCH_BOX)
    x, y, width, height = window_geometry(kavri.window)
    if pointer_on_list:
        # Onto the list's area and left there: the rows arrive and scroll under it.
        xdotool("mousemove", x + width // 2, y + LIST_TOP + (height - LIST_TOP) // 3)
    else:
        xdotool("mousemove", 0, 0)
    type_until_rows(view, "item", 10)
    opened_before = len(opener_log.lines())
    xdotool("key", "--delay", "40", *keys)
    # Pointer events that the scrolling sends under a resting pointer come
    # after the keys; Enter waits until the list is drawn at rest, so a
    # selection they moved is the one Enter opens.
    wait_until_still(view)
    xdotool("key", "Return")
    opened = opener_log.wait_lines(opened_before + 1)[-1]
    # Escape empties the query and hides the launcher for the next round.
    xdotool("key", "Escape")
    wait_until(lambda: not window_visible(kavri.window), message="the launcher hidden by Escape")
    return opened


@pytest.mark.parametrize("keys", [["Down"] * 25, ["End"]], ids=["ArrowDown-x25", "End"])
def test_a_resting_pointer_leaves_the_choice_to_the_keys(many_files, opener_log, start_kavri, keys):
    kavri = start_kavri()
    started(kavri)
    # Xvfb drops an XTEST key press now and then, more so on a loaded machine,
    # which would make two rounds differ by a row; a resting pointer that takes
    # the selection makes them differ every time.
    rounds = []
    for _ in range(3):
        elsewhere = open_with_keys(kavri, opener_log, keys, pointer_on_list=False)
        resting = open_with_keys(kavri, opener_log, keys, pointer_on_list=True)
        assert pathlib.Path(elsewhere).parent == many_files
        rounds.append((elsewhere, resting))
        xdotool("mousemove", 0, 0)
        if resting == elsewhere:
            break
    assert rounds[-1][1] == rounds[-1][0], rounds



def test_a_long_list_stands_still_from_the_first_frame_of_a_show(kavri_env, start_kavri, tmp_path):
    # More snippets than the list has room for, so it has a scrollbar.
    folder = pathlib.Path(kavri_env["HOME"]) / ".kavri"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "snippets.json").write_text(json.dumps(
        [{"title": f"still snippet {i:02d}", "content": f"body {i}", "tags": None} for i in range(60)]))
    kavri = start_kavri()
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    view = LauncherView(kavri.window, tmp_path)
    xdotool("key", "Tab", "Tab")  # Apps, Files, Snippets
    wait_until(lambda: view.row_count() >= 15, message="the snippet rows drawn")
    press_hotkey_until(kavri, "ctrl+space", visible=False)
    _, _, width, height = window_geometry(kavri.window)
    strip = (0, LIST_TOP, width, height - LIST_TOP)
    display = xbench.Display()
    xdotool("key", "ctrl+space")
    # Read straight from the X server, every few milliseconds, from the
    # first frame with rows on: the refresh brings the same rows, so
    # nothing below the search bar changes (no frame without rows, no
    # scrollbar fading in and out; the caret blinks above, in the box).
    frames = []
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and len(frames) < 150:
        image = display.pixels(kavri.window, strip)
        if frames or (image and image != image[:4] * (len(image) // 4)):
            frames.append(image)
        time.sleep(0.01)
    assert len(frames) == 150, "the rows were drawn after the show"
    changed = sum(image != frames[0] for image in frames)
    assert changed == 0, f"{changed} of {len(frames)} looks differ from the first frame with rows"


# Where the caret stands in the empty search box: a few pixels wide, as
# tall as the box, left of the hint.
SEARCH_CARET = (380, 16, 6, 32)


def caret_drawn(image, width=SEARCH_CARET[2]):
    """True when some column of the strip holds a light line as tall as a caret."""
    light = [sum(image[i:i + 3]) > 3 * 0x80 for i in range(0, len(image), 4)]
    return any(sum(light[column::width]) >= 12 for column in range(width))


def test_the_caret_stays_lit_after_each_show(kavri):
    started(kavri)
    display = xbench.Display()
    for show in range(3):
        press_hotkey_until(kavri, "ctrl+space", visible=True)
        wait_until(lambda: caret_drawn(display.pixels(kavri.window, SEARCH_CARET)),
                   message=f"the caret drawn in the search box after show {show + 1}")
        # A blinking caret turns over every 0.6 s or so.
        looks = []
        deadline = time.monotonic() + 2.5
        while time.monotonic() < deadline:
            image = display.pixels(kavri.window, SEARCH_CARET)
            if image not in looks:
                looks.append(image)
            time.sleep(0.02)
        assert len(looks) == 1, f"the caret changes after show {show + 1} ({len(looks)} looks in 2.5 s)"
        assert caret_drawn(looks[0]), f"the caret went dark after show {show + 1}"
        press_hotkey_until(kavri, "ctrl+space", visible=False)


def test_no_typed_letter_is_lost_or_reordered_while_the_host_is_slow(kavri_env, start_kavri, clipboard, tmp_path):
    # Enough snippets that every answer takes the host longer than a letter
    # is held for, typed faster than the answers come.
    folder = pathlib.Path(kavri_env["HOME"]) / ".kavri"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "snippets.json").write_text(json.dumps(
        [{"title": f"slow host snippet {i:05d}", "content": "lorem ipsum dolor sit amet " * 8, "tags": ["bench"]}
         for i in range(20_000)]))
    kavri = start_kavri()
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    view = LauncherView(kavri.window, tmp_path)
    xdotool("key", "Tab", "Tab")  # Apps, Files, Snippets
    wait_until(lambda: view.row_count() >= 15, message="the snippet rows drawn")
    typed = "every letter kept 0123456789 in order"
    type_text(typed, delay=1)
    # The box's own text, as the page holds it: selected and copied.
    xdotool("key", "ctrl+a", "ctrl+c")
    wait_until(lambda: clipboard.text() == typed, message="the typed text, whole and in order, in the box")


SHOWS_AFTER_ESCAPE = 15


def test_a_show_after_an_escape_never_draws_the_list_empty(kavri, tmp_path):
    # Escape takes the rows away as it hides the launcher; they are fetched
    # again while it is hidden. The window's last picture must still have
    # rows, or the next show draws an empty list first. Whether that picture
    # was drawn with the list empty is a race, so the show is repeated. On
    # the Apps tab the rows fetched while hidden come too late to be drawn
    # before the page learns that it is hidden.
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    view = LauncherView(kavri.window, tmp_path)
    wait_until(lambda: view.row_count() >= 1, message="the rows drawn")
    _, _, width, height = window_geometry(kavri.window)
    strip = (0, LIST_TOP, width, height - LIST_TOP)
    display = xbench.Display()
    watch = xbench.DamageWatch(display, kavri.window)
    try:
        timelines = []
        for _ in range(SHOWS_AFTER_ESCAPE):
            # Escape on a page at rest, as a user's comes.
            watch.settle(quiet=0.5)
            xdotool("key", "Escape")
            wait_until(lambda: not window_visible(kavri.window), timeout=10, message="hidden by Escape")
            watch.settle(quiet=0.3)
            xdotool("key", "ctrl+space")
            # Every picture of the rows strip the X server is told of in the
            # first second of the show, read straight from it.
            looks, started_at = [], time.monotonic()
            while time.monotonic() - started_at < 1.0:
                if not watch.wait_damage(max(0.0, 1.0 - (time.monotonic() - started_at))):
                    break
                image = display.pixels(kavri.window, strip)
                if image:
                    looks.append("empty" if image == image[:4] * (len(image) // 4) else "rows")
            timelines.append(looks)
            wait_until(lambda: active_window() == kavri.window, timeout=10, message="the launcher focused")
    finally:
        watch.close()
    assert all(looks and looks[-1] == "rows" for looks in timelines), timelines
    flashed = [looks for looks in timelines if "empty" in looks]
    assert flashed == [], f"{len(flashed)} of {len(timelines)} shows drew the list empty: {flashed}"

