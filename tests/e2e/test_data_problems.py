# Data files that the system refuses to read, or that cannot be used, as the
# user meets them in the real program: nothing stored is reset, and what
# happened is told.
import json
import pathlib

from conftest import type_text, wait_until, xdotool
from desktop_fixtures import press_hotkey_until, started, wait_settled, write_settings
from journey_fixtures import LauncherView, pointer_out_of_the_way  # noqa: F401
from test_hotkey_failure import notifications  # noqa: F401
from test_journeys import show_on_tab

GEAR = (1070, 32)


def fault_shim(request):
    shim = (pathlib.Path(request.config.getoption("--kavri-binary")).resolve().parent / "tests"
            / "libkavri_fault_shim.so")
    assert shim.is_file(), f"{shim} is not built"
    return shim


def stored_settings(home):
    return json.loads((home / ".kavri" / "settings.json").read_text(encoding="utf-8"))


def test_settings_unreadable_at_start_up_are_not_reset_by_a_later_save(request, kavri_env, start_kavri, tmp_path):
    home = pathlib.Path(kavri_env["HOME"])
    write_settings(home, theme_color="blue", font_family="mono", show_invisibles=True, search_debounce_ms=250,
                   search_dirs=[str(home / "Desktop"), str(home / "書類")])
    before = stored_settings(home)
    # Every read of settings.json fails with EIO while the flag file is there.
    flag = tmp_path / "read-fails"
    flag.touch()
    kavri_env.update(LD_PRELOAD=str(fault_shim(request)), KAVRI_FAULT="read:5:*/.kavri/settings.json",
                     KAVRI_FAULT_WHILE=str(flag))
    kavri = start_kavri()
    wait_until(lambda: "cannot read" in kavri.output(), message="the failed read at start-up logged")
    assert "Input/output error" in kavri.output()
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    view = LauncherView(kavri.window, tmp_path)
    # Opened while the file still cannot be read: the dialog says so and its
    # one button, which has the focus, closes it.
    view.click(*GEAR)
    wait_until(view.dialog_open, message="the settings dialog")
    flag.unlink()
    xdotool("key", "Return")
    wait_until(view.no_dialog, message="the dialog closed")
    assert stored_settings(home) == before
    # Opened again once the file reads: the stored values, and a change of
    # the colour keeps every other field.
    view.click(*GEAR)
    wait_until(view.dialog_open, message="the settings dialog again")
    view.focus_settings_shortcut()
    for key in ["Tab", "Down", *["Tab"] * 7, "Return"]:
        xdotool("key", key)
    wait_until(lambda: stored_settings(home).get("theme_color") == "green", message="the new colour saved")
    assert stored_settings(home) == dict(before, theme_color="green")


def test_snippets_unusable_at_start_up_are_told_once_and_again_where_a_save_keeps_them(
        notifications, kavri_env, start_kavri, tmp_path):
    server = notifications()
    home = pathlib.Path(kavri_env["HOME"])
    original = b"\xef\xbb\xbf" + json.dumps([{"title": "t", "content": "c", "tags": None}]).encode()
    (home / ".kavri").mkdir(mode=0o700)
    (home / ".kavri" / "snippets.json").write_bytes(original)
    kavri = start_kavri()
    wait_until(lambda: server.received, message="the notification of the unusable file")
    told = server.received[0]
    assert "snippets.json" in told["summary"]
    assert str(home / ".kavri" / "snippets.json") in told["body"]
    assert "byte-order mark" in told["body"]
    # The Snippets tab reads the file at every keystroke: told no more.
    view = show_on_tab(kavri, "snippets", tmp_path)
    type_text("t")
    wait_settled(lambda: len(server.received) == 1, duration=1.0)
    assert len(server.received) == 1
    assert sum("snippets.json cannot be used" in line for line in kavri.output().splitlines()) == 1

    xdotool("key", "BackSpace")
    type_text("> snippet")
    wait_until(view.dialog_open, message="the new-snippet dialog")
    type_text("new")
    xdotool("key", "Tab")
    type_text("text")
    xdotool("key", "ctrl+Return")
    wait_until(lambda: len(server.received) == 2, message="the notification of the kept file")
    kept = [path for path in (home / ".kavri").iterdir() if path.name.startswith("snippets.json.unreadable-")]
    assert len(kept) == 1 and kept[0].read_bytes() == original
    assert str(kept[0]) in server.received[1]["body"]
    assert sum(str(kept[0]) in line for line in kavri.output().splitlines()) == 1
