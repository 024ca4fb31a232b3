# The clipboard history as the Clipboard tab offers it: texts copied anywhere,
# newest first, without blanks, put back on the clipboard with Enter.
import os
import stat
import tempfile
import time

from conftest import wait_until, window_visible, xdotool
from desktop_fixtures import clipboard, press_hotkey_until, started  # noqa: F401
from journey_fixtures import LauncherView, pointer_out_of_the_way  # noqa: F401

TABS = ["apps", "files", "snippets", "web", "clipboard"]


def copy_and_let_the_watcher_look(clipboard, text):
    """Copies the text and waits until the program's watcher, the clipboard's one reader here, has
    read it; it is in the history then."""
    clipboard.wait_read(clipboard.copy(text))


def go_to_tab(kavri, tab):
    presses = (TABS.index(tab) - TABS.index(getattr(kavri, "tab", "apps"))) % len(TABS)
    for _ in range(presses):
        xdotool("key", "Tab")
    kavri.tab = tab


def take_back_row(kavri, position, until=None):
    """Shows the launcher on the Clipboard tab, moves down to the row and activates it; returns the
    pictures of the rows as they were drawn before.

    The rows are those of a fresh answer: the tab is reached from the Web tab,
    which shows no rows for the empty query. Until `until(view)` holds, the tab
    is reached again, which asks the host again."""
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    with tempfile.TemporaryDirectory() as scratch:
        view = LauncherView(kavri.window, scratch)

        def arrived():
            go_to_tab(kavri, "web")
            wait_until(lambda: view.row_count() == 0, message="the Web tab without rows")
            go_to_tab(kavri, "clipboard")
            wait_until(lambda: view.row_count() > position and view.selected_row() == 0,
                       message=f"row {position} drawn and the first row selected")
            return until is None or until(view)

        wait_until(arrived, message="the Clipboard tab's rows as expected")
        pictures = view.row_pictures()
    for _ in range(position):
        xdotool("key", "Down")
    xdotool("key", "Return")
    wait_until(lambda: not window_visible(kavri.window), message="the launcher hidden after the row")
    return pictures


def test_rows_are_the_copied_texts_newest_first(kavri, clipboard):
    started(kavri)
    for text in ("first copied", "二番目のテキスト", "first copied", "third one"):
        copy_and_let_the_watcher_look(clipboard, text)
    # Now: third one, first copied, 二番目のテキスト.
    pictures = take_back_row(kavri, 2)
    wait_until(lambda: clipboard.text() == "二番目のテキスト", message="the third row on the clipboard")
    # Taken back, it is the newest entry once the watcher has seen it:
    # "first copied" is drawn one row lower then.
    take_back_row(kavri, 1, until=lambda view: view.row_pictures()[2:] == pictures[1:2])
    wait_until(lambda: clipboard.text() == "third one", message="the second row on the clipboard")


def test_a_text_copied_before_start_up_is_the_first_entry(clipboard, start_kavri):
    before = clipboard.copy("there before kavri")
    kavri = start_kavri()
    started(kavri)
    # The watcher's first look, a second after start-up.
    clipboard.wait_read(before)
    copy_and_let_the_watcher_look(clipboard, "copied after")
    take_back_row(kavri, 1)
    wait_until(lambda: clipboard.text() == "there before kavri", message="the older text on the clipboard")


def test_blank_texts_are_left_out_and_nothing_is_written_to_disk(kavri, clipboard):
    started(kavri)
    copy_and_let_the_watcher_look(clipboard, "kept text 8f3a")
    copy_and_let_the_watcher_look(clipboard, " \t\u3000\n")
    take_back_row(kavri, 0)
    wait_until(lambda: clipboard.text() == "kept text 8f3a", message="the last real text on the clipboard")
    for folder, _, files in os.walk(kavri.home):
        for name in files:
            path = os.path.join(folder, name)
            # Only files hold what was written; the web process keeps its
            # bus sockets under HOME too, and opening one fails.
            if not stat.S_ISREG(os.lstat(path).st_mode):
                continue
            with open(path, "rb") as f:
                assert b"kept text 8f3a" not in f.read(), path


def test_a_large_text_comes_back_whole(kavri, clipboard):
    started(kavri)
    large = "".join(f"{i:07d} テキストの行\n" for i in range(150_000))  # about 3.3 MB
    copy_and_let_the_watcher_look(clipboard, large)
    take_back_row(kavri, 0)
    clipboard.stop()
    wait_until(lambda: clipboard.text() == large, timeout=60, message="the large text back on the clipboard")


def test_copies_that_follow_each_other_quickly_are_all_recorded(kavri, clipboard):
    started(kavri)
    copy_and_let_the_watcher_look(clipboard, "before the quick copies")
    # Each copy is replaced a tenth of a second after it was made: a watcher
    # that looked now and then would miss most of them.
    owners = []
    for i in range(10):
        made = time.monotonic()
        owners.append(clipboard.copy(f"quick copy {i}"))
        time.sleep(max(0.0, 0.1 - (time.monotonic() - made)))
    for owner in owners:
        clipboard.wait_read(owner)
    # Newest first: the first quick copy is the tenth row.
    take_back_row(kavri, 9)
    wait_until(lambda: clipboard.text() == "quick copy 0", message="the first quick copy on the clipboard")
