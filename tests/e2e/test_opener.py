# Opening files, folders and web addresses from the launcher with the
# desktop's default handler, here a recorder chosen through mimeapps.list.
import pathlib
import tempfile
import urllib.parse

from conftest import type_text, wait_until, xdotool
from desktop_fixtures import opener_log, press_hotkey_until, started, write_settings  # noqa: F401
from journey_fixtures import LauncherView


def search_in_tab(kavri, tabs, query):
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    for _ in range(tabs):
        xdotool("key", "Tab")
    type_text(query)
    # The Files tab searches after its delay (set to 0 below); Enter waits
    # for the answer's row.
    with tempfile.TemporaryDirectory() as scratch:
        view = LauncherView(kavri.window, scratch)
        wait_until(lambda: view.row_count() >= 1, message=f"a row for {query!r}")
    xdotool("key", "Return")


def prepare_files(kavri_env):
    home = kavri_env["HOME"]
    folder = pathlib.Path(home) / "書類 と space"
    folder.mkdir()
    (folder / "メモ 帳 notes.txt").write_text("some text\n", encoding="utf-8")
    (folder / "資料 folder kavri").mkdir()
    write_settings(home, search_dirs=[str(folder)], search_debounce_ms=0)
    return folder


def test_a_file_with_spaces_and_japanese_opens_in_its_handler(opener_log, kavri_env, start_kavri):
    folder = prepare_files(kavri_env)
    kavri = start_kavri()
    started(kavri)
    search_in_tab(kavri, 1, "notes.txt")
    assert opener_log.wait_lines(1) == [str(folder / "メモ 帳 notes.txt")]


def test_a_folder_opens_in_its_handler(opener_log, kavri_env, start_kavri):
    folder = prepare_files(kavri_env)
    kavri = start_kavri()
    started(kavri)
    search_in_tab(kavri, 1, "folder kavri")
    assert opener_log.wait_lines(1) == [str(folder / "資料 folder kavri")]


def test_a_web_search_opens_the_address_with_the_query_intact(opener_log, kavri_env, start_kavri):
    kavri = start_kavri()
    started(kavri)
    query = "日本 語 & rock'n'roll 100%"
    search_in_tab(kavri, 3, query)
    [opened] = opener_log.wait_lines(1)
    address = urllib.parse.urlsplit(opened)
    assert address.scheme == "https" and address.path == "/search"
    assert urllib.parse.parse_qs(address.query) == {"q": [query]}
    assert "%20" in address.query and " " not in opened
