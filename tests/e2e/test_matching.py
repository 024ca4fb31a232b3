# Loose matching in the real window, in WebKitGTK's own script engine: rows
# found by their letters with gaps or by romaji, and file names found with
# the host's folding, each then acted on with Enter.
import os
import pathlib

import pytest

from conftest import type_text, wait_until, xdotool
from desktop_fixtures import active_window, client_windows, opener_log, press_hotkey_until, started  # noqa: F401
from journey_fixtures import LauncherView, e2e_screenshots, pointer_out_of_the_way  # noqa: F401


@pytest.fixture
def without_installed_apps(kavri_env, tmp_path):
    """The system's data folders without their applications, so that only the test's windows can match:
    gapped letters find something among whatever programs a machine has (`memo` in "Terminal emulator")."""
    data = tmp_path / "data-without-applications"
    data.mkdir()
    for entry in pathlib.Path("/usr/share").iterdir():
        if entry.name != "applications":
            (data / entry.name).symlink_to(entry)
    kavri_env["XDG_DATA_DIRS"] = str(data)


def test_apps_found_by_gapped_letters_and_by_romaji(without_installed_apps, kavri, client_windows, e2e_screenshots,
                                                    tmp_path):
    started(kavri)
    env = dict(os.environ, LANG="C.UTF-8")
    pad = client_windows.open("kavri Mousepad notes", env=env)
    memo = client_windows.open("メモ帳 kavri", env=env)
    client_windows.open("kavri terminal", env=env)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    view = LauncherView(kavri.window, tmp_path)
    for query, wanted in (("mspd", pad), ("memo", memo)):
        xdotool("key", "ctrl+a", "BackSpace")
        type_text(query)
        wait_until(lambda: view.row_count() == 1, message=f"one row for {query!r}")
        view.save(e2e_screenshots, f"matched-{query}")
        xdotool("key", "Return")
        wait_until(lambda: active_window() == wanted, message=f"the window found by {query!r} in front")
        press_hotkey_until(kavri, "ctrl+space", visible=False)
        press_hotkey_until(kavri, "ctrl+space", visible=True)


def test_files_found_by_folded_names(opener_log, kavri_env, start_kavri, tmp_path):
    desktop = pathlib.Path(kavri_env["HOME"]) / "Desktop"
    desktop.mkdir(parents=True)
    wanted = desktop / "メモ.txt"
    wanted.write_text("x\n", encoding="utf-8")
    (desktop / "メダカ.txt").write_text("x\n", encoding="utf-8")
    kavri = start_kavri()
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    view = LauncherView(kavri.window, tmp_path)
    xdotool("key", "Tab")
    type_text("めも")
    wait_until(lambda: view.row_count() == 1, message="one file row")
    xdotool("key", "Return")
    assert opener_log.wait_lines(1) == [str(wanted)]
