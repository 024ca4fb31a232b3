# The tray icon "main_tray" as a tray host sees it over D-Bus: its menu, what
# each item does, and a program that carries on without any tray host.
import pathlib

from conftest import wait_until, window_visible
from desktop_fixtures import (TrayHost, active_window, clipboard, press_hotkey_until, started,  # noqa: F401
                              tray_host, wait_settled, write_snippets)
from journey_fixtures import LauncherView

SNIPPETS = [
    {"title": "挨拶", "content": "こんにちは、お世話になっております。", "tags": None},
    {"title": "x" * 300, "content": "long title's content", "tags": ["a"]},
    {"title": "挨拶", "content": "second greeting with \"quotes\" and $(shell)", "tags": None},
]


def test_menu_without_snippets_is_open_and_quit(tray_host, kavri):
    item = tray_host.wait_item()
    assert item[1] == "/org/ayatana/NotificationItem/main_tray"
    assert tray_host.labels(item) == ["開く", "終了"]
    layout = tray_host.layout(item)
    assert all(child["type"] == "standard" and child["enabled"] for child in layout["children"])


def test_snippets_appear_in_file_order_with_unshortened_repeated_titles(tray_host, kavri_env, start_kavri):
    write_snippets(kavri_env["HOME"], SNIPPETS)
    start_kavri()
    item = tray_host.wait_item()
    assert tray_host.labels(item) == ["開く", ("スニペットをコピー", ["挨拶", "x" * 300, "挨拶"]), "終了"]


def test_a_snippet_item_copies_that_snippet_without_touching_the_window(tray_host, clipboard, kavri_env,
                                                                        start_kavri):
    write_snippets(kavri_env["HOME"], SNIPPETS)
    kavri = start_kavri()
    wid = started(kavri)
    item = tray_host.wait_item()
    tray_host.click(item, "スニペットをコピー", "x" * 300)
    wait_until(lambda: clipboard.text() == "long title's content", message="the snippet on the clipboard")
    tray_host.click(item, "スニペットをコピー", "挨拶")
    wait_until(lambda: clipboard.text() == SNIPPETS[0]["content"], message="the first snippet on the clipboard")
    assert not window_visible(wid)


def test_the_file_at_click_time_decides_what_is_copied(tray_host, clipboard, kavri_env, start_kavri):
    write_snippets(kavri_env["HOME"], SNIPPETS)
    kavri = start_kavri()
    started(kavri)
    item = tray_host.wait_item()
    # Edited by hand after the menu was built: the menu stays as it was ...
    write_snippets(kavri_env["HOME"], [{"title": "new", "content": "edited by hand", "tags": None}])
    assert tray_host.labels(item) == ["開く", ("スニペットをコピー", ["挨拶", "x" * 300, "挨拶"]), "終了"]
    # ... and its first item copies what is first in the file now.
    tray_host.click(item, "スニペットをコピー", "挨拶")
    wait_until(lambda: clipboard.text() == "edited by hand", message="the edited snippet on the clipboard")
    # The third position no longer exists: the click does nothing.
    clipboard.copy("left alone")
    third = tray_host.layout(item)["children"][1]["children"][2]
    tray_host.click_id(item, third["id"])
    assert wait_settled(lambda: clipboard.text() == "left alone", duration=1.0)
    assert kavri.running()


def test_open_item_and_middle_click_toggle_the_launcher(tray_host, kavri):
    wid = started(kavri)
    item = tray_host.wait_item()
    tray_host.click(item, "開く")
    wait_until(lambda: window_visible(wid), message="the launcher shown by 開く")
    wait_until(lambda: active_window() == wid, message="the launcher focused")
    # The item toggles in spite of its label.
    tray_host.click(item, "開く")
    wait_until(lambda: not window_visible(wid), message="the launcher hidden by 開く")
    tray_host.middle_click(item)
    wait_until(lambda: window_visible(wid), message="the launcher shown by a middle click")
    tray_host.middle_click(item)
    wait_until(lambda: not window_visible(wid), message="the launcher hidden by a middle click")


def test_quit_ends_the_program_with_exit_code_0(tray_host, kavri):
    started(kavri)
    item = tray_host.wait_item()
    tray_host.click(item, "終了")
    assert kavri.wait_exit() == 0


def test_without_a_tray_host_the_program_works_and_a_later_host_gets_the_menu(kavri_env, start_kavri):
    write_snippets(kavri_env["HOME"], SNIPPETS[:1])
    kavri = start_kavri()
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    press_hotkey_until(kavri, "ctrl+space", visible=False)
    host = TrayHost().start()
    try:
        item = host.wait_item()
        assert host.labels(item) == ["開く", ("スニペットをコピー", ["挨拶"]), "終了"]
        host.click(item, "開く")
        wait_until(lambda: window_visible(kavri.window), message="the launcher shown from the late host")
    finally:
        host.stop()


def test_an_icon_whose_bus_connection_comes_after_the_host_still_gets_there(request, tray_host, kavri_env,
                                                                           start_kavri):
    # The tray library hears of the host before its own bus connection has
    # come: on a busy machine by chance, here every time, through a shim.
    shim = (pathlib.Path(request.config.getoption("--kavri-binary")).resolve().parent / "tests"
            / "libkavri_late_bus_shim.so")
    assert shim.is_file(), f"{shim} is not built"
    kavri_env.update(LD_PRELOAD=str(shim), KAVRI_LATE_BUS_CALLER="libayatana-appindicator")
    write_snippets(kavri_env["HOME"], SNIPPETS[:1])
    kavri = start_kavri()
    item = tray_host.wait_item()
    assert "g_dbus_proxy_new: assertion" in kavri.output(), "the shim did not bring the late connection about"
    assert kavri.output().count("the icon is made again") == 1
    assert tray_host.labels(item) == ["開く", ("スニペットをコピー", ["挨拶"]), "終了"]
    tray_host.middle_click(item)
    wait_until(lambda: window_visible(kavri.window), message="the launcher shown by a middle click")
    tray_host.click(item, "終了")
    assert kavri.wait_exit() == 0


def test_a_tray_host_that_goes_away_and_comes_back(tray_host, kavri):
    started(kavri)
    tray_host.wait_item()
    tray_host.stop()
    assert wait_settled(kavri.running, duration=1.0)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    press_hotkey_until(kavri, "ctrl+space", visible=False)
    tray_host.start()
    item = tray_host.wait_item()
    assert tray_host.labels(item) == ["開く", "終了"]
    tray_host.click(item, "終了")
    assert kavri.wait_exit() == 0


def test_a_long_list_shows_its_first_snippets_and_one_item_that_opens_them_all(tray_host, clipboard, kavri_env,
                                                                              start_kavri, tmp_path):
    write_snippets(kavri_env["HOME"], [{"title": f"s{n}", "content": f"content {n}", "tags": None}
                                       for n in range(150)])
    kavri = start_kavri()
    wid = started(kavri)
    item = tray_host.wait_item()
    assert tray_host.labels(item) == ["開く", ("スニペットをコピー", [f"s{n}" for n in range(100)]
                                              + ["すべてのスニペット…"]), "終了"]
    tray_host.click(item, "スニペットをコピー", "s99")
    wait_until(lambda: clipboard.text() == "content 99", message="the hundredth snippet on the clipboard")
    assert not window_visible(wid)
    tray_host.click(item, "スニペットをコピー", "すべてのスニペット…")
    wait_until(lambda: window_visible(wid), message="the launcher shown")
    # The Apps tab has no windows to list here; the Snippets tab fills the list.
    view = LauncherView(wid, tmp_path)
    wait_until(lambda: view.row_count() >= 10, message="the Snippets tab's rows")
