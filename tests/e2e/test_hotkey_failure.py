# A hotkey that another program holds is told, not hidden: one line on
# stderr and one desktop notification per refused registration, with the way
# out; a missing or hanging notification server holds nothing up.
import json
import subprocess
import threading

import pytest

from conftest import wait_until, window_visible
from desktop_fixtures import PYTHON_GI, HERE, active_window, started, wait_settled
from desktop_fixtures import press_hotkey_until
from test_hotkey import save_shortcut_in_settings_dialog, stored_shortcut


class NotificationServer:
    def __init__(self, *args):
        self.received = []
        self.proc = subprocess.Popen([PYTHON_GI, str(HERE / "fake_notification_server.py"), *args],
                                     stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        assert self.proc.stdout.readline().strip() == "READY"
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.received.append(json.loads(line))

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=5)


@pytest.fixture
def notifications():
    servers = []

    def start(*args):
        servers.append(NotificationServer(*args))
        return servers[-1]

    yield start
    for server in servers:
        server.stop()


@pytest.fixture
def hold_key():
    holders = []

    def hold(modifiers, keysym):
        proc = subprocess.Popen([PYTHON_GI, str(HERE / "key_holder.py"), modifiers, keysym],
                                stdout=subprocess.PIPE, text=True)
        holders.append(proc)
        assert proc.stdout.readline().strip() == "HELD"
        return proc

    yield hold
    for proc in holders:
        proc.terminate()
        proc.wait(timeout=5)


def hotkey_lines(kavri):
    return [line for line in kavri.output().splitlines() if "hotkey" in line]


def remote_toggle_shows(request, kavri):
    """The way out that the message names: `kavri --toggle` shows the launcher."""
    wid = kavri.window
    wait_until(lambda: subprocess.run([request.config.getoption("--kavri-binary"), "--toggle"], env=kavri.env,
                                      capture_output=True).returncode == 0,
               message="kavri --toggle reaching the running copy")
    wait_until(lambda: window_visible(wid) and active_window() == wid, message="the launcher shown by --toggle")


def test_a_held_hotkey_at_start_up_gives_one_stderr_line_and_one_notification(request, start_kavri,
                                                                             notifications, hold_key):
    server = notifications()
    hold_key("control", "space")
    kavri = start_kavri()
    started(kavri)
    wait_until(lambda: server.received, message="the notification")
    assert wait_settled(lambda: len(server.received) == 1, duration=1.0), server.received
    (note,) = server.received
    assert note["app_name"] == "kavri"
    assert "Ctrl+Space" in note["summary"]
    assert "kavri --toggle" in note["body"] and "設定" in note["body"]
    assert hotkey_lines(kavri) == [
        "kavri: warning: the hotkey Ctrl+Space cannot be registered: the key combination is held by another program"]
    remote_toggle_shows(request, kavri)


def test_a_saved_shortcut_that_is_held_is_told_and_the_save_still_succeeds(kavri, notifications, hold_key,
                                                                          tmp_path):
    server = notifications()
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    assert server.received == [] and hotkey_lines(kavri) == []
    hold_key("alt", "space")
    save_shortcut_in_settings_dialog(kavri, steps_down=1, scratch_folder=tmp_path)
    wait_until(lambda: stored_shortcut(kavri) == "Alt+Space", message="Alt+Space saved")
    wait_until(lambda: server.received, message="the notification")
    assert wait_settled(lambda: len(server.received) == 1, duration=1.0), server.received
    assert "Alt+Space" in server.received[0]["summary"]
    lines = hotkey_lines(kavri)
    assert len(lines) == 1 and "Alt+Space" in lines[0], lines


def test_a_notification_server_that_never_answers_holds_nothing_up(request, start_kavri, notifications, hold_key):
    server = notifications("--never-answer")
    hold_key("control", "space")
    kavri = start_kavri()
    started(kavri)
    wait_until(lambda: server.received, message="the notification sent")
    # Its answer is still outstanding, and the main loop runs on.
    remote_toggle_shows(request, kavri)
    assert len(hotkey_lines(kavri)) == 1


def test_without_a_notification_server_the_failure_is_still_written_and_kavri_runs(request, start_kavri, hold_key):
    hold_key("control", "space")
    kavri = start_kavri()
    started(kavri)
    wait_until(lambda: "was not shown" in kavri.output(), message="the note that no notification was shown")
    assert len(hotkey_lines(kavri)) == 1
    remote_toggle_shows(request, kavri)
