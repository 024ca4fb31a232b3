# One journey per tab through the real program, driven from the keyboard the
# way a user drives it, each ending in what the user wanted: a window in
# front, a file or web address opened, a snippet stored, viewed, copied and
# deleted, a text back on the clipboard. Screenshots of every tab and dialog
# are kept beside the tested program in e2e-screenshots/.
import json
import os
import pathlib
import urllib.parse

from conftest import type_text, wait_until, window_visible, xdotool
from desktop_fixtures import (active_window, client_windows, clipboard, opener_log,  # noqa: F401
                              press_hotkey_until, started, write_settings, write_snippets)
from journey_fixtures import LauncherView, e2e_screenshots, pointer_out_of_the_way  # noqa: F401

TAB_ORDER = ["apps", "files", "snippets", "web", "clipboard"]


def show_on_tab(kavri, tab, scratch):
    """Shows the launcher with the hotkey and moves to a tab with the Tab key."""
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    for _ in range(TAB_ORDER.index(tab)):
        xdotool("key", "Tab")
    return LauncherView(kavri.window, scratch)


def keys(*names):
    for name in names:
        xdotool("key", name)


def wait_rows(view, count, timeout=60):
    wait_until(lambda: view.row_count() == count, timeout=timeout, message=f"{count} rows drawn")


def wait_rows_searching_again(view, count, timeout=30):
    """Waits for rows that only a later fetch brings, typing a letter and erasing it to fetch again."""
    def arrived():
        if view.row_count() == count:
            return True
        keys("x", "BackSpace")
        return False
    wait_until(arrived, timeout=timeout, interval=0.3, message=f"{count} rows after searching again")


def stored(kavri, name):
    """The data file as JSON; None while it is missing or not yet whole."""
    try:
        return json.loads((kavri.home / ".kavri" / name).read_text(encoding="utf-8"))
    except (FileNotFoundError, json.JSONDecodeError):
        return None


def test_apps_enter_brings_the_chosen_window_to_the_front(kavri, client_windows, e2e_screenshots, tmp_path):
    env = dict(os.environ, LANG="C.UTF-8")
    wanted = client_windows.open("kavri journey alpha 書類", env=env)
    other = client_windows.open("kavri journey beta", env=env)
    wait_until(lambda: active_window() == other, message="the newest window in front")
    view = show_on_tab(kavri, "apps", tmp_path)
    type_text("journey")
    wait_rows(view, 2)
    view.save(e2e_screenshots, "tab-apps")
    type_text(" alpha")
    wait_rows(view, 1)
    keys("Return")
    wait_until(lambda: active_window() == wanted, message="the chosen window in front")
    # Switching leaves the launcher shown, behind the chosen window.
    assert window_visible(kavri.window)


def test_files_enter_opens_a_file_found_on_the_desktop(opener_log, kavri_env, start_kavri, e2e_screenshots,
                                                        tmp_path):
    # No settings file: the Desktop folder is searched, after the usual delay.
    desktop = pathlib.Path(kavri_env["HOME"]) / "Desktop"
    (desktop / "資料").mkdir(parents=True)
    wanted = desktop / "議事録 journey-2024.txt"
    wanted.write_text("議題\n", encoding="utf-8")
    (desktop / "資料" / "journey 深い階層.txt").write_text("x\n", encoding="utf-8")
    (desktop / "unrelated.txt").write_text("x\n", encoding="utf-8")
    kavri = start_kavri()
    view = show_on_tab(kavri, "files", tmp_path)
    type_text("journey")
    wait_rows(view, 2)
    view.save(e2e_screenshots, "tab-files")
    type_text("-2024")
    wait_rows(view, 1)
    keys("Return")
    assert opener_log.wait_lines(1) == [str(wanted)]
    assert window_visible(kavri.window)


def test_snippets_a_new_snippet_is_stored_and_found(kavri, e2e_screenshots, tmp_path):
    view = show_on_tab(kavri, "snippets", tmp_path)
    type_text("> snippet")
    wait_until(view.dialog_open, message="the new-snippet dialog")
    # The title field has the focus; Tab goes on to the content, then the tags.
    type_text("会議メモ journey")
    keys("Tab")
    type_text("1行目 journey")
    keys("Return")
    type_text("  2行目")
    keys("Tab")
    type_text(" 仕事 , journey,, ")
    view.save(e2e_screenshots, "dialog-new-snippet")
    keys("ctrl+Return")
    wait_until(lambda: stored(kavri, "snippets.json") is not None, message="snippets.json written")
    assert stored(kavri, "snippets.json") == [
        {"title": "会議メモ journey", "content": "1行目 journey\n  2行目", "tags": ["仕事", "journey"]}]
    wait_until(view.no_dialog, message="the dialog closed")

    # The search box has the focus again; the next search lists the snippet.
    type_text("journey")
    wait_rows(view, 1)
    view.save(e2e_screenshots, "tab-snippets")
    keys("Return")
    wait_until(view.dialog_open, message="the snippet viewer")
    assert window_visible(kavri.window)


def test_snippet_viewer_copies_the_content_and_deletes_the_snippet(kavri_env, start_kavri, clipboard,
                                                                   e2e_screenshots, tmp_path):
    kept = {"title": "挨拶", "content": "お世話になっております。", "tags": None}
    shown = {"title": "署名 journey", "content": "山田 太郎\n\t開発部\u3000第二課  \n", "tags": ["mail", "日本語"]}
    write_snippets(kavri_env["HOME"], [kept, shown])
    kavri = start_kavri()
    view = show_on_tab(kavri, "snippets", tmp_path)
    wait_rows(view, 2)
    keys("Down", "Return")
    wait_until(view.dialog_open, message="the snippet viewer")
    view.save(e2e_screenshots, "dialog-snippet-viewer")

    # A click into the content area, then Tab past "削除" and "閉じる" to "コピー".
    view.click(550, 330)
    keys("Tab", "Tab", "Tab", "Return")
    wait_until(lambda: clipboard.text() == shown["content"], message="the content on the clipboard")
    assert view.dialog_open() and window_visible(kavri.window)

    keys("shift+Tab", "shift+Tab", "Return")
    wait_until(lambda: stored(kavri, "snippets.json") == [kept], message="the snippet deleted from snippets.json")
    wait_until(view.no_dialog, message="the viewer closed")
    wait_rows(view, 1)


def test_web_enter_opens_the_search_address_and_hides_the_launcher(opener_log, kavri_env, start_kavri,
                                                                    e2e_screenshots, tmp_path):
    kavri = start_kavri()
    view = show_on_tab(kavri, "web", tmp_path)
    query = "東京 天気 journey 100%"
    type_text(query)
    wait_rows(view, 1)
    view.save(e2e_screenshots, "tab-web")
    keys("Return")
    [opened] = opener_log.wait_lines(1)
    address = urllib.parse.urlsplit(opened)
    assert (address.scheme, address.netloc, address.path) == ("https", "www.google.com", "/search")
    assert urllib.parse.parse_qs(address.query) == {"q": [query]}
    wait_until(lambda: not window_visible(kavri.window), message="the launcher hidden")


def test_clipboard_enter_puts_an_older_text_back_and_hides_the_launcher(kavri, clipboard, e2e_screenshots,
                                                                        tmp_path):
    view = show_on_tab(kavri, "clipboard", tmp_path)
    older = "最初のコピー alpha\n二行目の text"
    clipboard.copy(older)
    type_text("alpha")
    wait_rows_searching_again(view, 1)
    clipboard.copy("second beta 二番目")
    keys("ctrl+a", "BackSpace")
    wait_rows_searching_again(view, 2)
    view.save(e2e_screenshots, "tab-clipboard")
    # Newest first: one step down is the older text.
    keys("Down", "Return")
    wait_until(lambda: clipboard.text() == older, message="the older text on the clipboard")
    wait_until(lambda: not window_visible(kavri.window), message="the launcher hidden")


def test_settings_dialog_shows_the_stored_values_and_saves_a_change(kavri_env, start_kavri, e2e_screenshots,
                                                                    tmp_path):
    home = pathlib.Path(kavri_env["HOME"])
    write_settings(home, theme_color="blue", font_family="mono", show_invisibles=True, search_debounce_ms=250,
                   search_dirs=[str(home / "Desktop"), str(home / "書類 フォルダ")])
    before = json.loads((home / ".kavri" / "settings.json").read_text(encoding="utf-8"))
    kavri = start_kavri()
    view = show_on_tab(kavri, "apps", tmp_path)
    # The gear at the right end of the search bar.
    view.click(1070, 32)
    wait_until(view.dialog_open, message="the settings dialog")
    view.save(e2e_screenshots, "dialog-settings")
    # From the shortcut list on to the colour list (one down: green), then
    # past the other controls to "保存".
    view.focus_settings_shortcut()
    keys("Tab", "Down", *["Tab"] * 7, "Return")
    wait_until(lambda: (stored(kavri, "settings.json") or {}).get("theme_color") == "green",
               message="the new colour saved")
    assert stored(kavri, "settings.json") == dict(before, theme_color="green")
    wait_until(view.no_dialog, message="the dialog closed")
