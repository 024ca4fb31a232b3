# Where bubblewrap can make a sandbox, the page's web process runs in one:
# the data folder with the user's snippets is not even visible to it.
import os
import subprocess

import pytest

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


@pytest.fixture
def full_disk(tmp_path):
    """A folder on a file system with no space left (a tiny tmpfs, filled); the program's log
    goes beside it."""
    folder = tmp_path / "full"
    folder.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(folder)], capture_output=True)
    if mounted.returncode != 0:
        pytest.skip(f"no tmpfs can be mounted here: {mounted.stderr.decode().strip()}")
    try:
        filler = open(folder / "filler", "wb", buffering=0)
        try:
            while True:
                filler.write(b"\0" * 4096)
        except OSError:
            filler.close()
        yield folder
    finally:
        subprocess.run(["umount", "--lazy", str(folder)], check=True)


@pytest.mark.parametrize("where", ["a file", "a full disk"])
def test_a_sandboxed_launch_that_would_fail_starts_the_page_without_it_with_one_line(where, request, kavri_env,
                                                                                      start_kavri, tmp_path):
    if where == "a file":
        home = tmp_path / "home-is-a-file"
        home.write_text("not a folder")
        cause = f"HOME ({home}) is not a folder"
    else:
        home = request.getfixturevalue("full_disk")
        cause = f"the runtime folder {home}/.cache cannot be written: No space left on device"
    kavri_env["HOME"] = str(home)
    for name in ("XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"):
        kavri_env.pop(name, None)
    # No data folder can be made in either HOME, so the loaded page is what
    # tells that the program started.
    kavri = start_kavri("--exit-when-loaded")
    assert kavri.wait_exit(timeout=60) == 0, kavri.output()
    assert "page loaded after" in kavri.output()
    lines = [line for line in kavri.output().splitlines() if "without a sandbox" in line]
    assert lines == [f"kavri: warning: the page runs without a sandbox: {cause}"]
