# The command line without the desktop: help, version and the autostart
# entry work with no X server; Wayland sessions are told what kavri needs.
import configparser
import os
import pathlib
import re
import shutil
import subprocess


from conftest import wait_until
from desktop_fixtures import PYTHON_GI

APP_ID = "dev.kavri.Kavri"


def run_kavri(request, env, *args):
    return subprocess.run([request.config.getoption("--kavri-binary"), *args], env=env, capture_output=True,
                          text=True, timeout=30)


def without_display(env):
    return {key: value for key, value in env.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}


def test_help_and_version_need_no_display(request, kavri_env):
    env = without_display(kavri_env)
    version = run_kavri(request, env, "--version")
    assert (version.returncode, version.stdout, version.stderr) == (0, "kavri 0.1.0\n", "")
    shown = run_kavri(request, env, "--help")
    assert shown.returncode == 0 and shown.stderr == ""
    for option in ("--toggle", "--show", "--hide", "--quit", "--autostart on|off", "--version", "--help"):
        assert option in shown.stdout


def test_the_command_line_loads_no_desktop_library(request, kavri_env):
    # The dynamic linker's own account of the files it loads for each
    # option that needs no resident program.
    for args, code in ((["--help"], 0), (["--version"], 0), (["--toggle"], 1), (["--quit"], 1),
                       (["--autostart", "off"], 0), (["--frobnicate"], 2)):
        env = {**kavri_env, "LD_DEBUG": "files"}
        result = run_kavri(request, env, *args)
        assert result.returncode == code, (args, result.stderr[-500:])
        loaded = set(re.findall(r"file=(\S+) \[0\];  needed by", result.stderr))
        assert any(name.startswith("libgio-2.0") for name in loaded), (args, loaded)
        for library in ("libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk", "libX11", "libayatana"):
            assert not any(name.startswith(library) for name in loaded), (args, library)


def test_an_unknown_option_prints_the_usage_and_exits_2_without_a_display(request, kavri_env):
    result = run_kavri(request, without_display(kavri_env), "--frobnicate")
    assert result.returncode == 2
    assert result.stderr.startswith("kavri: unknown option: --frobnicate\nusage: kavri")


def autostart_entry(env):
    return pathlib.Path(env["XDG_CONFIG_HOME"]) / "autostart" / f"{APP_ID}.desktop"


def test_autostart_on_writes_a_valid_entry_for_this_program_and_off_removes_it(request, kavri_env):
    env = without_display(kavri_env)
    entry = autostart_entry(env)
    assert not entry.exists()
    on = run_kavri(request, env, "--autostart", "on")
    assert on.returncode == 0, on.stderr
    assert str(entry) in on.stdout
    subprocess.run(["desktop-file-validate", str(entry)], check=True, capture_output=True, text=True)
    parsed = configparser.ConfigParser(interpolation=None)
    parsed.read(entry)
    binary = os.path.realpath(request.config.getoption("--kavri-binary"))
    assert parsed["Desktop Entry"]["Exec"] == binary
    assert parsed["Desktop Entry"]["TryExec"] == binary
    # Starting it as the session would: the entry's program answers.
    started = subprocess.run([parsed["Desktop Entry"]["Exec"], "--version"], capture_output=True, text=True)
    assert started.stdout == "kavri 0.1.0\n"

    off = run_kavri(request, env, "--autostart", "off")
    assert off.returncode == 0 and "removed" in off.stdout and str(entry) in off.stdout
    assert not entry.exists()
    again = run_kavri(request, env, "--autostart=off")
    assert again.returncode == 0 and "already off" in again.stdout


def test_autostart_falls_back_to_the_home_config_folder(request, kavri_env):
    env = without_display(kavri_env)
    del env["XDG_CONFIG_HOME"]
    result = run_kavri(request, env, "--autostart", "on")
    assert result.returncode == 0, result.stderr
    assert (pathlib.Path(env["HOME"]) / ".config" / "autostart" / f"{APP_ID}.desktop").is_file()


def test_autostart_into_a_folder_that_cannot_be_written_fails_with_exit_1(request, kavri_env):
    env = without_display(kavri_env)
    # A plain file where the folder belongs is refused even when run as root.
    config = pathlib.Path(env["XDG_CONFIG_HOME"])
    config.parent.mkdir(parents=True, exist_ok=True)
    config.write_text("not a folder")
    result = run_kavri(request, env, "--autostart", "on")
    assert result.returncode == 1
    assert result.stdout == ""
    assert result.stderr.startswith("kavri: cannot create the autostart folder ")
    assert str(config / "autostart") in result.stderr


def test_a_wayland_session_without_xwayland_is_told_what_kavri_needs(request, kavri_env):
    env = without_display(kavri_env)
    env["WAYLAND_DISPLAY"] = "wayland-kavri-test"
    result = run_kavri(request, env)
    assert result.returncode != 0
    lines = result.stderr.strip().splitlines()
    assert len(lines) == 1, result.stderr
    assert "XWayland" in lines[0] and "kavri --toggle" in lines[0]


def test_a_wayland_session_with_xwayland_starts_and_says_once_how_far_the_hotkey_reaches(kavri_env, start_kavri):
    kavri_env["WAYLAND_DISPLAY"] = "wayland-kavri-test"
    kavri = start_kavri()
    assert kavri.window
    wait_until(lambda: (kavri.home / ".kavri").is_dir(), message="the start-up hook")
    notices = [line for line in kavri.output().splitlines() if "Wayland" in line]
    assert len(notices) == 1, kavri.output()
    assert "only while an X11 window has the focus" in notices[0] and "kavri --toggle" in notices[0]
    assert kavri.running()


ENTRY_EXEC = """
import sys, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
# GLib refuses to load an entry whose Exec program it cannot find.
assert Gio.DesktopAppInfo.new_from_filename(sys.argv[1]) is not None
keys = GLib.KeyFile()
keys.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
print(GLib.shell_parse_argv(keys.get_string("Desktop Entry", "Exec"))[1][0])
"""


def test_the_autostart_entry_starts_a_program_whose_path_needs_quoting(request, kavri_env, tmp_path):
    odd = tmp_path / "my apps $HOME" / 'ka"vri'
    odd.parent.mkdir()
    shutil.copy(request.config.getoption("--kavri-binary"), odd)
    env = without_display(kavri_env)
    result = subprocess.run([str(odd), "--autostart", "on"], env=env, capture_output=True, text=True, timeout=30)
    assert result.returncode == 0, result.stderr
    entry = autostart_entry(env)
    subprocess.run(["desktop-file-validate", str(entry)], check=True, capture_output=True, text=True)
    parsed = subprocess.run([PYTHON_GI, "-c", ENTRY_EXEC, str(entry)], capture_output=True, text=True)
    assert parsed.returncode == 0, parsed.stderr
    assert parsed.stdout == f"{odd}\n"
