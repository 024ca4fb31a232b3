# Keys that WebKitGTK reports unlike a desktop browser, pressed for real in
# the real window: Shift+Tab arrives as ISO_Left_Tab (key "Unidentified",
# code "Tab"), and the focus must never leave an open dialog for the
# controls behind it, where typing and Escape reach nothing.
from conftest import type_text, wait_until, window_visible, xdotool
from desktop_fixtures import press_hotkey_until, started, write_snippets  # noqa: F401
from journey_fixtures import LauncherView, near, pixel, pointer_out_of_the_way  # noqa: F401

# The Files button of the tab group, and the grey of the active tab's button.
FILES_TAB = (79, 31)
ACTIVE_TAB = (0x3F, 0x3F, 0x46)
SEARCH_BOX = (600, 32)
GEAR = (1070, 32)
# The viewer's コピー button, for a snippet with one row of tags.
COPY = (924, 601)


def show(kavri, scratch):
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    view = LauncherView(kavri.window, scratch)
    # Makes sure the search box has the keys; the page is sometimes late to
    # take them right after a show on a loaded machine.
    view.click(*SEARCH_BOX)
    return view


def test_shift_tab_moves_to_the_next_tab_and_typing_goes_on(kavri, tmp_path):
    view = show(kavri, tmp_path)
    xdotool("key", "shift+Tab")
    wait_until(lambda: near(pixel(view.capture(), *FILES_TAB), ACTIVE_TAB, 8), message="the Files tab active")
    # On to Web, whose one row shows that the typing reached the search box.
    xdotool("key", "shift+Tab", "shift+Tab")
    type_text("kavri")
    wait_until(lambda: view.row_count() == 1, message="the web row")


def test_the_viewer_keeps_the_focus_after_a_click_on_copy(kavri_env, start_kavri, tmp_path):
    write_snippets(kavri_env["HOME"], [{"title": "署名", "content": "山田 太郎\n", "tags": ["mail"]}])
    kavri = start_kavri()
    view = show(kavri, tmp_path)
    xdotool("key", "Tab", "Tab")
    wait_until(lambda: view.row_count() == 1, message="the snippet row")
    xdotool("key", "Return")
    wait_until(view.dialog_open, message="the snippet viewer")
    view.click(*COPY)
    # Round the viewer's controls both ways, then Escape from where that left the focus.
    xdotool("key", "Tab", "shift+Tab", "shift+Tab", "Escape")
    wait_until(view.no_dialog, message="the viewer closed by Escape")
    assert window_visible(kavri.window)


def test_new_snippet_and_settings_dialogs_close_by_escape_after_shift_tab_wraps(kavri, tmp_path):
    view = show(kavri, tmp_path)
    type_text("> snippet")
    wait_until(view.dialog_open, message="the new-snippet dialog")
    # From the title field back round to OK; Escape there closes, saving nothing.
    xdotool("key", "shift+Tab", "Escape")
    wait_until(view.no_dialog, message="the new-snippet dialog closed by Escape")
    assert not (kavri.home / ".kavri" / "snippets.json").exists()

    view.click(*GEAR)
    wait_until(view.dialog_open, message="the settings dialog")
    view.focus_settings_shortcut()
    xdotool("key", "shift+Tab", "Escape")
    wait_until(view.no_dialog, message="the settings dialog closed by Escape")
    assert not (kavri.home / ".kavri" / "settings.json").exists()
    assert window_visible(kavri.window)
