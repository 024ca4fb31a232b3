# A stop request from outside (a logout, `kill`, Ctrl+C in a terminal) ends
# the program as the tray's quit item does: the loop ends and the exit code
# is 0, rather than the process dying of the signal.
import signal

import pytest

from conftest import wait_until
from desktop_fixtures import press_hotkey_until, started


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP], ids=lambda s: s.name)
def test_a_stop_signal_ends_the_program_with_exit_code_0(kavri, sig):
    started(kavri)
    kavri.proc.send_signal(sig)
    assert kavri.wait_exit(timeout=20) == 0, kavri.output()


def test_a_stop_signal_ends_it_while_the_launcher_is_shown(kavri):
    started(kavri)
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    kavri.proc.send_signal(signal.SIGTERM)
    assert kavri.wait_exit(timeout=20) == 0, kavri.output()


@pytest.mark.parametrize("sig", [signal.SIGUSR1, signal.SIGUSR2], ids=lambda s: s.name)
def test_a_user_signal_changes_nothing_and_a_save_after_it_lands(kavri, sig):
    started(kavri)
    # One at a time: two of the same signal pending at once are one.
    for count in range(1, 4):
        kavri.proc.send_signal(sig)
        wait_until(lambda: kavri.output().count(f"{sig.name} received; it does nothing") == count,
                   message=f"signal {count} logged")
    assert kavri.running()
    press_hotkey_until(kavri, "ctrl+space", visible=True)
    press_hotkey_until(kavri, "ctrl+space", visible=False)
    kavri.proc.send_signal(signal.SIGTERM)
    assert kavri.wait_exit(timeout=20) == 0, kavri.output()
