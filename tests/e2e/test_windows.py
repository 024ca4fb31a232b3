# Switching to an open window from the Apps tab: the list comes from the
# window manager, Enter brings the chosen window to the front.
import os
import pathlib
import tempfile
import time

from conftest import type_text, wait_until, xdotool
from desktop_fixtures import active_window, client_windows, press_hotkey_until, started  # noqa: F401
from journey_fixtures import LauncherView


def choose(kavri, query):
    """Shows the launcher and types a query that leaves one window listed; waits until it is the only row."""
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    type_text(query)
    # Every keystroke fetches the windows again; Enter acts on the rows on
    # screen, so it waits for the one row of the query.
    with tempfile.TemporaryDirectory() as scratch:
        view = LauncherView(kavri.window, scratch)
        wait_until(lambda: view.row_count() == 1, timeout=60, message=f"one row for {query!r}")


def test_enter_switches_to_the_chosen_one_of_two_windows_of_one_application(kavri, client_windows):
    started(kavri)
    first = client_windows.open("kavri-e2e report one")
    second = client_windows.open("kavri-e2e report two")
    wait_until(lambda: active_window() == second, message="the newest window focused")
    choose(kavri, "report one")
    xdotool("key", "Return")
    wait_until(lambda: active_window() == first, message="the first window in front")


def test_titles_in_japanese_are_listed_and_found(kavri, client_windows):
    started(kavri)
    env = dict(os.environ, LANG="C.UTF-8")
    target = client_windows.open("日本語のウィンドウ", env=env)
    client_windows.open("another window")
    choose(kavri, "日本語")
    xdotool("key", "Return")
    wait_until(lambda: active_window() == target, message="the Japanese-titled window in front")


def test_a_window_closed_before_enter_gives_way_to_one_titled_like_its_application(kavri, client_windows):
    started(kavri)
    # xmessage windows belong to the application "Xmessage".
    named_like_app = client_windows.open("Xmessage")
    going = client_windows.open("soon gone")
    choose(kavri, "soon gone")
    client_windows.close(going)
    xdotool("key", "Return")
    wait_until(lambda: active_window() == named_like_app, message="the window titled like the application")
    assert kavri.running()


def test_titles_full_of_quotes_and_shell_syntax_are_never_run(kavri, client_windows):
    started(kavri)
    marker = pathlib.Path(tempfile.gettempdir()) / f"kavri-e2e-marker-{os.getpid()}"
    marker.unlink(missing_ok=True)
    title = f"Tom's \"App\" $(touch {marker}) `touch {marker}`; touch {marker}"
    target = client_windows.open(title)
    client_windows.open("plain window")
    choose(kavri, "tom's")
    xdotool("key", "Return")
    wait_until(lambda: active_window() == target, message="the window with the quoted title in front")
    time.sleep(0.3)
    assert not marker.exists()
