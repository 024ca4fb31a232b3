# The clipboard history as the Clipboard tab offers it: texts copied anywhere,
# newest first, without blanks, put back on the clipboard with Enter.
import os
import stat
import tempfile
import time

from conftest import wait_until, window_visible, xdotool
from desktop_fixtures import clipboard, press_hotkey_until, started  # noqa: F401
from journey_fixtures import LauncherView

TABS = ["apps", "files", "snippets", "web", "clipboard"]


def copy_and_let_the_watcher_look(clipboard, text):
    clipboard.copy(text)
    # The watcher looks once a second.
    time.sleep(1.5)


def take_back_row(kavri, position):
    """Opens the Clipboard tab afresh, moves down to the row and activates it."""
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    # The page keeps its tab and rows while hidden; arriving at the tab
    # fetches the history again.
    tab = getattr(kavri, "tab", "apps")
    presses = (TABS.index("clipboard") - TABS.index(tab)) % len(TABS) or len(TABS)
    for _ in range(presses):
        xdotool("key", "Tab")
    kavri.tab = "clipboard"
    # The rows arrive with the host's answer, and a text the watcher is still
    # reading is not in it yet: typing and erasing a letter asks again.
    with tempfile.TemporaryDirectory() as scratch:
        view = LauncherView(kavri.window, scratch)

        def drawn():
            if view.row_count() > position:
                return True
            xdotool("key", "x", "BackSpace")
            time.sleep(0.5)
            return False

        wait_until(drawn, timeout=30, message=f"row {position} drawn")
    time.sleep(0.2)
    for _ in range(position):
        xdotool("key", "Down")
    xdotool("key", "Return")
    wait_until(lambda: not window_visible(kavri.window), message="the launcher hidden after the row")


def test_rows_are_the_copied_texts_newest_first(kavri, clipboard):
    started(kavri)
    time.sleep(1.0)
    for text in ("first copied", "二番目のテキスト", "first copied", "third one"):
        copy_and_let_the_watcher_look(clipboard, text)
    # Now: third one, first copied, 二番目のテキスト.
    take_back_row(kavri, 2)
    wait_until(lambda: clipboard.text() == "二番目のテキスト", message="the third row on the clipboard")
    time.sleep(1.5)
    # Taken back, it is the newest entry now.
    take_back_row(kavri, 1)
    wait_until(lambda: clipboard.text() == "third one", message="the second row on the clipboard")


def test_a_text_copied_before_start_up_is_the_first_entry(clipboard, start_kavri):
    clipboard.copy("there before kavri")
    kavri = start_kavri()
    started(kavri)
    time.sleep(1.5)
    copy_and_let_the_watcher_look(clipboard, "copied after")
    take_back_row(kavri, 1)
    wait_until(lambda: clipboard.text() == "there before kavri", message="the older text on the clipboard")


def test_blank_texts_are_left_out_and_nothing_is_written_to_disk(kavri, clipboard):
    started(kavri)
    time.sleep(1.0)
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
    clipboard.copy(large)
    time.sleep(3.0)
    take_back_row(kavri, 0)
    clipboard.stop()
    wait_until(lambda: clipboard.text() == large, timeout=60, message="the large text back on the clipboard")
