# Installed applications in the Apps tab of the real window: desktop entries
# of a fixture folder, listed below the open windows and started with Enter.
import os
import pathlib

from conftest import type_text, wait_until, window_visible, xdotool
from desktop_fixtures import client_windows, press_hotkey_until, started  # noqa: F401
from journey_fixtures import LauncherView


def write_entry(folder, name, body):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_text("[Desktop Entry]\nType=Application\n" + body, encoding="utf-8")


def fixture_apps(kavri_env):
    """A folder of the session's applications ahead of the system's; returns it."""
    root = pathlib.Path(kavri_env["HOME"]).parent / "xdg"
    kavri_env["XDG_DATA_DIRS"] = f"{root}:{os.environ.get('XDG_DATA_DIRS', '/usr/local/share:/usr/share')}"
    return root / "applications"


def type_until_rows(view, text, count):
    def typed():
        xdotool("key", "ctrl+a", "BackSpace")
        type_text(text)
        try:
            wait_until(lambda: view.row_count() == count, timeout=3, message=f"{count} rows for {text!r}")
        except BaseException:
            return False
        return True
    wait_until(typed, timeout=60, interval=0, message=f"{count} rows for {text!r}")


def test_an_installed_application_is_listed_below_the_windows_and_started_with_enter(kavri_env, start_kavri,
                                                                                     client_windows, tmp_path):
    apps = fixture_apps(kavri_env)
    record = tmp_path / "started.txt"
    script = tmp_path / "kavrizap-program"
    script.write_text(f"#!/bin/sh\necho \"started $*\" > '{record}.part' && mv '{record}.part' '{record}'\n")
    script.chmod(0o755)
    write_entry(apps, "kavrizap.desktop", f"Name=Zap tool\nName[ja]=ザップ\nKeywords=kavrizap;\nExec={script} %U\n")
    kavri = start_kavri()
    started(kavri)
    # A window whose title matches too: its row comes first.
    client_windows.open("kavrizap window")
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    view = LauncherView(kavri.window, tmp_path)
    type_until_rows(view, "kavrizap", 2)

    xdotool("key", "Down", "Return")
    wait_until(lambda: record.exists(), message="the application started")
    assert record.read_text().strip() == "started"
    wait_until(lambda: not window_visible(kavri.window), message="the launcher hidden after the start")


def test_the_application_started_for_a_query_ranks_first_for_it_after_a_restart(kavri_env, start_kavri, tmp_path):
    apps = fixture_apps(kavri_env)
    record = tmp_path / "started.txt"
    for letter, name in (("a", "Kavrirank Alpha"), ("b", "Kavrirank Beta")):
        script = tmp_path / f"kavrirank-{letter}"
        script.write_text(f"#!/bin/sh\necho {letter} >> '{record}'\n")
        script.chmod(0o755)
        write_entry(apps, f"kavrirank-{letter}.desktop", f"Name={name}\nExec={script}\n")

    def starts():
        return record.read_text().split() if record.exists() else []

    def start_row(kavri, query, downs, expected):
        press_hotkey_until(kavri, "ctrl+space", visible=True)
        view = LauncherView(kavri.window, tmp_path)
        type_until_rows(view, query, 2)
        xdotool("key", *(["Down"] * downs), "Return")
        wait_until(lambda: len(starts()) == len(expected), message=f"a start from {query!r}")
        assert starts() == expected
        wait_until(lambda: not window_visible(kavri.window), message="the launcher hidden after the start")

    kavri = start_kavri()
    started(kavri)
    # Alpha comes first as listed, so it is Beta that the second row starts;
    # once started for these letters, Beta is first.
    start_row(kavri, "kavrirank", 1, ["b"])
    start_row(kavri, "kavri", 0, ["b", "b"])
    kavri.stop()

    learned = pathlib.Path(kavri_env["HOME"]) / ".kavri" / "launches.json"
    assert learned.stat().st_mode & 0o777 == 0o600
    kavri = start_kavri()
    started(kavri)
    start_row(kavri, "kavrir", 0, ["b", "b", "b"])
