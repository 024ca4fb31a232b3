# Data files that the system refuses to read, or that cannot be used, as the
# user meets them in the real program: nothing stored is reset, and what
# happened is told.
import json
import pathlib

from conftest import wait_until, xdotool
from desktop_fixtures import press_hotkey_until, started, write_settings  # noqa: F401
from journey_fixtures import LauncherView, pointer_out_of_the_way  # noqa: F401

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
