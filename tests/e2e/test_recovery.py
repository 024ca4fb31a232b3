# A launcher whose web process dies loads its page again, so that the hotkey
# shows a working launcher, however often it dies: at once for the first
# deaths in a row, then after a growing wait that showing the launcher cuts
# short, with one notification that the page is waiting.
import os
import signal
import time

from conftest import wait_until, xdotool
from desktop_fixtures import press_hotkey_until, started, write_snippets
from journey_fixtures import LauncherView, pointer_out_of_the_way  # noqa: F401
from test_hotkey_failure import notifications  # noqa: F401

SNIPPETS_TAB = 2  # Tab presses from the first tab


def web_processes(kavri):
    """The ids of the web processes below kavri (started directly, or inside a sandbox)."""
    parents, names = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/comm") as comm:
                names[int(entry)] = comm.read().strip()
        except OSError:
            continue

    def below_kavri(pid):
        while pid > 1:
            pid = parents.get(pid, 0)
            if pid == kavri.pid:
                return True
        return False

    return [pid for pid, name in names.items()
            if name.startswith("WebKitWebProces") and parents.get(pid) != 0 and below_kavri(pid)]


def kill_web_process(kavri):
    [pid] = wait_until(lambda: web_processes(kavri) or None, message="the web process")
    os.kill(pid, signal.SIGKILL)
    wait_until(lambda: pid not in web_processes(kavri), message="the web process gone")
    return pid


def snippet_rows(kavri, tmp_path):
    """Shows the launcher and moves to the snippets tab until its two rows are drawn: a page that
    is still loading takes no keys yet, so a try that finds no rows hides the launcher and tries again."""
    view = LauncherView(kavri.window, tmp_path)

    def shown_with_rows():
        press_hotkey_until(kavri, "ctrl+space", visible=True)
        for _ in range(SNIPPETS_TAB):
            xdotool("key", "Tab")
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            if view.row_count() == 2:
                return True
            time.sleep(0.1)
        press_hotkey_until(kavri, "ctrl+space", visible=False)
        return False

    wait_until(shown_with_rows, timeout=40, interval=0.1, message="2 snippet rows drawn")
    press_hotkey_until(kavri, "ctrl+space", visible=False)


def test_a_killed_web_process_is_replaced_and_the_launcher_works_again(kavri_env, start_kavri, tmp_path):
    write_snippets(kavri_env["HOME"], [{"title": "one", "content": "1", "tags": None},
                                       {"title": "two", "content": "2", "tags": None}])
    kavri = start_kavri()
    started(kavri)
    snippet_rows(kavri, tmp_path)
    first = kill_web_process(kavri)
    wait_until(lambda: "(1 in a row); loading the page again" in kavri.output(), message="the reload logged")
    wait_until(lambda: [p for p in web_processes(kavri) if p != first] or None, message="a new web process")
    snippet_rows(kavri, tmp_path)
    assert kavri.running()


def test_five_deaths_in_a_row_are_all_recovered_and_a_showing_ends_the_wait(notifications, kavri_env,
                                                                            start_kavri, tmp_path):
    server = notifications()
    write_snippets(kavri_env["HOME"], [{"title": "one", "content": "1", "tags": None},
                                       {"title": "two", "content": "2", "tags": None}])
    kavri = start_kavri()
    started(kavri)
    for death in range(1, 6):
        # Each time from a page that works: killed while it starts, a web
        # process takes WebKit itself down, which is not the case here. A
        # page that waits is loaded when snippet_rows shows the launcher.
        snippet_rows(kavri, tmp_path)
        kill_web_process(kavri)
        wait_until(lambda: f"({death} in a row)" in kavri.output(), message=f"death {death} logged")
        if death == 4:
            # Not shown meanwhile: the page comes back when its wait is over.
            wait_until(lambda: "loading the page again after the wait" in kavri.output(),
                       message="the reload after the wait")
    assert kavri.output().count("; loading the page again\n") == 3
    assert "(5 in a row); loading the page again in 4 s, or when the launcher is shown" in kavri.output()
    # Shown at once after the fifth death: the page comes back before its wait is over.
    snippet_rows(kavri, tmp_path)
    after_fifth = kavri.output().split("(5 in a row)")[1]
    assert "loading the page again now, as the launcher is shown" in after_fifth
    assert "loading the page again after the wait" not in after_fifth
    assert "(4 in a row); loading the page again in 2 s" in kavri.output()
    assert len(server.received) == 1
    assert "再読み込み" in server.received[0]["summary"]
    assert kavri.running()
