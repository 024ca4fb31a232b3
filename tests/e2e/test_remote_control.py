# `kavri --toggle`, `--show` and `--hide` reach the running copy over the
# session bus and act as its hotkey does, `--quit` ends it as its tray's quit
# item does; without one they say so.
import os
import signal
import subprocess

from conftest import wait_until, window_visible
from desktop_fixtures import PYTHON_GI, active_window, bus_name_owner, press_hotkey_until, started, wait_settled

APP_ID = "dev.kavri.Kavri"


def remote(request, env, option):
    return subprocess.run([request.config.getoption("--kavri-binary"), option], env=env, capture_output=True,
                          text=True, timeout=30)


def remote_ready(kavri):
    wid = started(kavri)
    wait_until(lambda: bus_name_owner() == kavri.pid, message="kavri owning its bus name")
    return wid


def test_toggle_shows_the_launcher_focused_and_hides_it_again(request, kavri):
    wid = remote_ready(kavri)
    for _ in range(2):
        assert remote(request, kavri.env, "--toggle").returncode == 0
        wait_until(lambda: window_visible(wid), message="the launcher shown by --toggle")
        wait_until(lambda: active_window() == wid, message="the launcher focused by --toggle")
        assert remote(request, kavri.env, "--toggle").returncode == 0
        wait_until(lambda: not window_visible(wid), message="the launcher hidden by --toggle")


def test_show_and_hide_go_one_way_only(request, kavri):
    wid = remote_ready(kavri)
    for _ in range(2):
        result = remote(request, kavri.env, "--show")
        assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
        wait_until(lambda: window_visible(wid) and active_window() == wid, message="shown by --show")
    assert wait_settled(lambda: window_visible(wid), duration=0.5)
    for _ in range(2):
        assert remote(request, kavri.env, "--hide").returncode == 0
        wait_until(lambda: not window_visible(wid), message="hidden by --hide")
    assert wait_settled(lambda: not window_visible(wid), duration=0.5)
    # The hotkey and the remote control share one state.
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    assert remote(request, kavri.env, "--toggle").returncode == 0
    wait_until(lambda: not window_visible(wid), message="hidden by --toggle after the hotkey")


def test_quit_ends_the_running_copy_with_exit_code_0(request, kavri):
    remote_ready(kavri)
    result = remote(request, kavri.env, "--quit")
    assert (result.returncode, result.stdout, result.stderr) == (0, "", "")
    assert kavri.proc.wait(timeout=20) == 0
    wait_until(lambda: bus_name_owner() is None, message="the bus name given up")


def test_with_none_running_it_says_so_and_exits_1(request, kavri_env):
    assert bus_name_owner() is None
    for option in ("--toggle", "--show", "--hide", "--quit"):
        result = remote(request, kavri_env, option)
        assert result.returncode == 1
        assert result.stdout == ""
        assert result.stderr == f"kavri: no kavri is running (nothing owns {APP_ID} on the session bus)\n"


def test_a_copy_that_does_not_answer_is_given_up_on_with_a_message(request, kavri):
    remote_ready(kavri)
    os.kill(kavri.pid, signal.SIGSTOP)
    try:
        result = remote(request, kavri.env, "--toggle")
    finally:
        os.kill(kavri.pid, signal.SIGCONT)
    assert result.returncode == 1
    assert result.stderr.startswith("kavri: the running kavri did not take the request: ")
    assert len(result.stderr.splitlines()) == 1
    # Woken again, it has the request that waited for it and still answers.
    wid = kavri.window
    wait_until(lambda: window_visible(wid), message="the waiting --toggle done once the copy runs again")
    assert remote(request, kavri.env, "--toggle").returncode == 0
    wait_until(lambda: not window_visible(wid), message="hidden by the next --toggle")


def test_without_a_session_bus_it_fails_with_a_clear_message(request, kavri_env, tmp_path):
    env = {k: v for k, v in kavri_env.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY")}
    env["XDG_RUNTIME_DIR"] = str(tmp_path)  # no bus socket in it
    result = remote(request, env, "--toggle")
    assert result.returncode == 1
    assert result.stderr.startswith("kavri: cannot reach the session bus: ")
    assert len(result.stderr.splitlines()) == 1


def test_a_second_copy_runs_beside_the_first_which_keeps_the_name(request, start_kavri):
    first = start_kavri()
    first_window = remote_ready(first)
    second = start_kavri()
    started(second)
    wait_until(lambda: "owned by another process" in second.output(), message="the second copy's note")
    assert second.running() and first.running()
    assert bus_name_owner() == first.pid
    assert remote(request, first.env, "--show").returncode == 0
    wait_until(lambda: window_visible(first_window), message="the first copy shown")
    assert not window_visible(second.window)
    # When the first copy ends, the one still running takes the name over.
    first.stop()
    wait_until(lambda: bus_name_owner() == second.pid, message="the second copy owning the name")
    assert remote(request, second.env, "--show").returncode == 0
    wait_until(lambda: window_visible(second.window), message="the second copy shown")


NAME_HOLDER = f"""
from gi.repository import Gio, GLib
loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "{APP_ID}", Gio.BusNameOwnerFlags.NONE, None,
                 lambda *a: (print("OWNED", flush=True)), lambda *a: (print("LOST", flush=True), loop.quit()))
loop.run()
"""


def test_a_name_held_by_another_program_is_logged_and_nothing_else_changes(request, start_kavri):
    holder = subprocess.Popen([PYTHON_GI, "-c", NAME_HOLDER], stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline().strip() == "OWNED"
        kavri = start_kavri()
        started(kavri)
        wait_until(lambda: f"the bus name {APP_ID} is owned by another process" in kavri.output(),
                   message="the note about the bus name")
        assert bus_name_owner() == holder.pid
        press_hotkey_until(kavri, "ctrl+space", visible=True)
        press_hotkey_until(kavri, "ctrl+space", visible=False)
        # The other program does not speak kavri's interface: a clear failure.
        result = remote(request, kavri.env, "--toggle")
        assert result.returncode == 1 and result.stderr.startswith("kavri: the running kavri did not take")
    finally:
        holder.terminate()
        holder.wait(timeout=5)
