# The global hotkey as a user meets it: it shows the launcher in front with
# the keyboard focus and hides it again, from the stored shortcut or the
# fallback, and moves to a newly saved shortcut at once.
import json
import time

from conftest import type_text, wait_until, window_visible, xdotool
from desktop_fixtures import (active_window, client_windows, press_hotkey_until, started,  # noqa: F401
                              wait_settled, write_settings)
from journey_fixtures import LauncherView


def stays_hidden_after(kavri, keys):
    xdotool("key", keys)
    return wait_settled(lambda: not window_visible(kavri.window), duration=1.0)


def test_hotkey_shows_the_launcher_focused_and_hides_it_again(kavri):
    started(kavri)
    for _ in range(3):
        press_hotkey_until(kavri, "ctrl+space", visible=True)
        press_hotkey_until(kavri, "ctrl+space", visible=False)


def test_a_launcher_covered_by_another_window_is_hidden_not_raised(kavri, client_windows):
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    other = client_windows.open("covering window")
    wait_until(lambda: active_window() == other, message="the other window in front")
    press_hotkey_until(kavri, "ctrl+space", visible=False)


def test_holding_the_combination_toggles_once(kavri):
    wid = started(kavri)
    xdotool("keydown", "ctrl+space")
    try:
        # Longer than the server's auto-repeat delay, so repeats do arrive.
        time.sleep(1.5)
    finally:
        xdotool("keyup", "space", "keyup", "ctrl")
    assert wait_settled(lambda: window_visible(wid), duration=1.0)
    press_hotkey_until(kavri, "ctrl+space", visible=False)


def test_the_stored_shortcut_is_used_at_start_up(kavri_env, start_kavri):
    write_settings(kavri_env["HOME"], shortcut="super+space")
    kavri = start_kavri()
    started(kavri)
    assert stays_hidden_after(kavri, "ctrl+space")
    press_hotkey_until(kavri, "super+space", visible=True)
    press_hotkey_until(kavri, "super+space", visible=False)


def test_an_unparsable_stored_shortcut_falls_back_to_control_space(kavri_env, start_kavri):
    write_settings(kavri_env["HOME"], shortcut="Ctrl+Hyper+Nothing")
    kavri = start_kavri()
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    press_hotkey_until(kavri, "ctrl+space", visible=False)
    stored = json.loads((kavri.home / ".kavri" / "settings.json").read_text(encoding="utf-8"))
    assert stored["shortcut"] == "Ctrl+Hyper+Nothing"


def save_shortcut_in_settings_dialog(kavri, steps_down, scratch_folder):
    """Opens the settings dialog with its button, picks another shortcut with the keyboard, saves,
    and waits for the dialog to close: the page has its answer then, and the hotkey has moved."""
    view = LauncherView(kavri.window, scratch_folder)
    # The settings button sits at the right end of the search bar; keys go
    # to the dialog only once it is drawn.
    view.click(1075, 28)
    wait_until(view.dialog_open, message="the settings dialog")
    view.focus_settings_shortcut()
    for _ in range(steps_down):
        xdotool("key", "Down")
    # Past the other controls to the save button.
    for _ in range(8):
        xdotool("key", "Tab")
    xdotool("key", "Return")
    wait_until(view.no_dialog, message="the settings dialog closed")


def stored_shortcut(kavri):
    path = kavri.home / ".kavri" / "settings.json"
    return json.loads(path.read_text(encoding="utf-8"))["shortcut"] if path.exists() else None


def test_a_saved_shortcut_takes_effect_at_once(kavri, tmp_path):
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    save_shortcut_in_settings_dialog(kavri, steps_down=2, scratch_folder=tmp_path)
    wait_until(lambda: stored_shortcut(kavri) == "Super+Space", message="Super+Space saved")
    press_hotkey_until(kavri, "super+space", visible=False)
    assert stays_hidden_after(kavri, "ctrl+space")
    press_hotkey_until(kavri, "super+space", visible=True)

    # Saving the same shortcut again unregisters and registers it anew.
    settings_file = kavri.home / ".kavri" / "settings.json"
    settings_file.write_text(settings_file.read_text(encoding="utf-8") + " ", encoding="utf-8")
    save_shortcut_in_settings_dialog(kavri, steps_down=0, scratch_folder=tmp_path)
    wait_until(lambda: not settings_file.read_text(encoding="utf-8").endswith(" "), message="the settings saved again")
    assert stored_shortcut(kavri) == "Super+Space"
    press_hotkey_until(kavri, "super+space", visible=False)


def test_alt_space_saved_replaces_control_space_without_a_restart(kavri, tmp_path):
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    save_shortcut_in_settings_dialog(kavri, steps_down=1, scratch_folder=tmp_path)
    wait_until(lambda: stored_shortcut(kavri) == "Alt+Space", message="Alt+Space saved")
    press_hotkey_until(kavri, "alt+space", visible=False)
    assert stays_hidden_after(kavri, "ctrl+space")
    press_hotkey_until(kavri, "alt+space", visible=True)


def test_a_second_copy_cannot_have_the_combination_and_runs_on(start_kavri):
    first = start_kavri()
    started(first)
    second = start_kavri()
    started(second)
    press_hotkey_until(first, "ctrl+space", visible=True)
    assert not window_visible(second.window)
    press_hotkey_until(first, "ctrl+space", visible=False)
    assert wait_settled(second.running, duration=0.5) and first.running()


def hide_by_a_quick_hotkey(kavri):
    # Control and Space close together, as quick fingers press them: the
    # hotkey hides the launcher while the page still has Control's press.
    xdotool("key", "--delay", "0", "ctrl+space")
    wait_until(lambda: not window_visible(kavri.window), message="the launcher hidden by the hotkey")


def test_the_first_key_after_a_hotkey_hide_and_show_reaches_the_page(kavri, tmp_path):
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    view = LauncherView(kavri.window, tmp_path)
    # On the Web tab a typed letter shows as its one row.
    xdotool("key", "Tab", "Tab", "Tab")
    type_text("w")
    wait_until(lambda: view.row_count() == 1, message="the web row")
    xdotool("key", "BackSpace")
    wait_until(lambda: view.row_count() == 0, message="the web row gone with the letter")

    hide_by_a_quick_hotkey(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    type_text("k")
    wait_until(lambda: view.row_count() == 1, timeout=10, message="the letter typed first after the show")
    xdotool("key", "Escape")
    wait_until(lambda: not window_visible(kavri.window), timeout=10, message="the launcher hidden by Escape")

    press_hotkey_until(kavri, "ctrl+space", visible=True)
    hide_by_a_quick_hotkey(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    xdotool("key", "Escape")
    wait_until(lambda: not window_visible(kavri.window), timeout=10,
               message="the launcher hidden by Escape pressed first after the show")
