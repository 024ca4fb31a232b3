# Where bubblewrap can make a sandbox, the page's web process runs in one:
# the data folder with the user's snippets is not even visible to it.
import os
import subprocess

from conftest import wait_until
from desktop_fixtures import started
from test_recovery import web_processes


def bubblewrap_works():
    try:
        return subprocess.run(["bwrap", "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/", "--dev", "/dev",
                               "--proc", "/proc", "true"], capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def test_the_web_process_is_sandboxed_where_bubblewrap_works_and_logged_where_not(kavri):
    started(kavri)
    [web] = wait_until(lambda: web_processes(kavri) or None, message="the web process")
    data_folder = kavri.home / ".kavri"
    assert data_folder.is_dir()
    if bubblewrap_works():
        assert os.readlink(f"/proc/{web}/ns/mnt") != os.readlink(f"/proc/{kavri.pid}/ns/mnt")
        assert not os.path.exists(f"/proc/{web}/root{data_folder}"), "the web process sees the data folder"
        assert "without a sandbox" not in kavri.output()
    else:
        assert kavri.output().count("the page runs without a sandbox") == 1


def test_a_bubblewrap_that_cannot_start_leaves_one_log_line_and_a_web_process_without_it(kavri_env, start_kavri, tmp_path):
    fake_bin = tmp_path / "bin"
    fake_bin.mkdir()
    broken = fake_bin / "bwrap"
    broken.write_text("#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\nexit 1\n")
    broken.chmod(0o755)
    kavri_env["PATH"] = f"{fake_bin}:{kavri_env['PATH']}"
    kavri = start_kavri()
    started(kavri)
    [web] = wait_until(lambda: web_processes(kavri) or None, message="the web process")
    assert os.readlink(f"/proc/{web}/ns/mnt") == os.readlink(f"/proc/{kavri.pid}/ns/mnt")
    lines = [line for line in kavri.output().splitlines() if "sandbox" in line]
    assert lines == ["kavri: warning: the page runs without a sandbox: bwrap cannot make a sandbox here: "
                     "bwrap: No permissions to create new namespace"]
