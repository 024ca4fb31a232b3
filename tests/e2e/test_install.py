# Installed like a desktop program: `cmake --install` of the release build
# into a prefix gives the program (stripped), a valid desktop entry, the
# themed icons, the compressed manual page and the copyright file, and
# the installed program gives the tray its icon by name. The Debian package
# is built, checked and extracted (installing it system-wide is left to a
# person, since it changes the machine for everyone).
import configparser
import os
import pathlib
import re
import shutil
import subprocess

import pytest

from conftest import run, wait_until, xdotool
from desktop_fixtures import PYTHON_GI, tray_host  # noqa: F401

APP_ID = "dev.kavri.Kavri"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


@pytest.fixture(scope="module")
def build_dir(request):
    folder = pathlib.Path(request.config.getoption("--kavri-install-build")).resolve()
    if not (folder / "CMakeCache.txt").is_file():
        pytest.skip(f"{folder} is not a CMake build folder (cmake --workflow --preset release makes build-release/)")
    return folder


def assert_stripped(program):
    """What is shipped carries neither debug information nor a symbol table."""
    sections = re.findall(r"\] (\.\S+)", run("readelf", "-S", "-W", str(program)))
    assert ".text" in sections
    assert [s for s in sections if s.startswith(".debug") or s == ".symtab"] == []


@pytest.fixture(scope="module")
def prefix(build_dir, tmp_path_factory):
    target = tmp_path_factory.mktemp("prefix") / "usr"
    run("cmake", "--install", str(build_dir), "--prefix", str(target), timeout=120)
    return target


def desktop_entry(prefix):
    parsed = configparser.ConfigParser(interpolation=None)
    parsed.optionxform = str
    parsed.read(prefix / "share" / "applications" / f"{APP_ID}.desktop")
    return parsed["Desktop Entry"]


def test_install_puts_the_program_its_entry_icons_and_manual_in_the_prefix(prefix):
    program = prefix / "bin" / "kavri"
    assert os.access(program, os.X_OK)
    assert run(str(program), "--version") == "kavri 0.1.0\n"
    assert_stripped(program)

    entry_file = prefix / "share" / "applications" / f"{APP_ID}.desktop"
    result = subprocess.run(["desktop-file-validate", str(entry_file)], capture_output=True, text=True)
    assert (result.returncode, result.stdout + result.stderr) == (0, "")
    entry = desktop_entry(prefix)
    for key in ("Name", "Comment", "Icon", "Categories", "Keywords", "StartupWMClass", "Exec"):
        assert entry.get(key), key
    assert entry["Icon"] == APP_ID
    assert entry["Exec"].split()[0] == "kavri"
    assert entry["TryExec"] == "kavri"

    theme = prefix / "share" / "icons" / "hicolor"
    for size in ICON_SIZES:
        png = theme / f"{size}x{size}" / "apps" / f"{APP_ID}.png"
        assert run("identify", "-format", "%w %h %m", str(png)) == f"{size} {size} PNG"
    svg = theme / "scalable" / "apps" / f"{APP_ID}.svg"
    # The SVG renders through the same loader the desktop's icon theme uses.
    rendered = run(PYTHON_GI, "-c", "import sys, gi; gi.require_version('GdkPixbuf', '2.0');"
                   "from gi.repository import GdkPixbuf;"
                   "p = GdkPixbuf.Pixbuf.new_from_file_at_size(sys.argv[1], 96, 96);"
                   "print(p.get_width(), p.get_height())", str(svg))
    assert rendered == "96 96\n"


def test_the_manual_page_renders_without_warnings(prefix):
    page = prefix / "share" / "man" / "man1" / "kavri.1.gz"
    result = subprocess.run(["man", "--warnings", "-l", str(page)], capture_output=True, text=True,
                            env={**os.environ, "MANWIDTH": "80", "MAN_KEEP_FORMATTING": ""}, timeout=30)
    assert result.returncode == 0 and result.stderr == "", result.stderr
    text = re.sub(r".\x08", "", result.stdout)
    for heading in ("NAME", "SYNOPSIS", "OPTIONS", "EXIT STATUS", "FILES"):
        assert re.search(rf"^{heading}$", text, re.M), heading
    for option in ("--toggle", "--show", "--hide", "--autostart", "--version"):
        assert option in text


def test_the_entry_names_the_window_class_of_the_running_program(prefix, kavri_env):
    proc = subprocess.Popen([str(prefix / "bin" / "kavri")], env=kavri_env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        def toplevel():
            out = xdotool("search", "--all", "--pid", proc.pid, "--name", "^Kavri$", check=False).split()
            return out[-1] if out else None
        wid = wait_until(toplevel, message="the installed program's window")
        wm_class = run("xprop", "-id", wid, "WM_CLASS")
        instance, klass = re.findall(r'"([^"]*)"', wm_class)
        assert desktop_entry(prefix)["StartupWMClass"] == klass
    finally:
        proc.terminate()
        proc.wait(timeout=10)


def tray_property(item, name):
    out = run("gdbus", "call", "--session", "--dest", item[0], "--object-path", item[1], "--method",
              "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", name)
    return re.match(r"\(<'(.*)'>,\)", out.strip()).group(1)


def test_installed_the_tray_gets_the_icon_by_name_and_from_the_build_folder_a_file(
        request, prefix, tray_host, kavri_env):
    for program in (prefix / "bin" / "kavri", pathlib.Path(request.config.getoption("--kavri-binary"))):
        proc = subprocess.Popen([str(program)], env=kavri_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            item = tray_host.wait_item()
            icon, theme_path = tray_property(item, "IconName"), tray_property(item, "IconThemePath")
        finally:
            proc.terminate()
            proc.wait(timeout=10)
        if program.is_relative_to(prefix):
            assert (icon, theme_path) == (APP_ID, str(prefix / "share" / "icons"))
        else:
            assert os.path.isabs(icon) and run("identify", "-format", "%m", icon) == "PNG"
            assert theme_path == ""


def test_install_into_a_prefix_that_cannot_be_written_fails_with_a_message(build_dir, tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("a file, not a folder")
    result = subprocess.run(["cmake", "--install", str(build_dir), "--prefix", str(blocker / "usr")],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode != 0
    assert str(blocker) in result.stderr


@pytest.mark.skipif(shutil.which("dpkg-shlibdeps") is None, reason="dpkg-dev is not installed")
def test_the_debian_package_has_computed_dependencies_and_a_program_that_runs(build_dir, tmp_path):
    run("cpack", "-G", "DEB", "-B", str(tmp_path), "--config", str(build_dir / "CPackConfig.cmake"), timeout=300)
    (deb,) = tmp_path.glob("kavri_*.deb")
    fields = run("dpkg-deb", "-f", str(deb), "Package", "Version", "Depends")
    assert "Package: kavri" in fields and "Version: 0.1.0" in fields
    depends = re.search(r"^Depends: (.*)$", fields, re.M).group(1)
    # Read off the program by dpkg-shlibdeps: its whole stack, the versioned
    # ones with the least version its symbols need.
    packages = dict(re.fullmatch(r"(\S+)(?: \((.*)\))?", part).groups() for part in depends.split(", "))
    for library in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libayatana-appindicator3-1", "libc6", "libstdc++6"):
        assert (packages.get(library) or "").startswith(">= "), (library, depends)
    for library in ("libx11-6", "libxfixes3", "libglib2.0-0", "libicu72", "libbrotli1"):
        assert library in packages, (library, depends)
    listing = run("dpkg-deb", "-c", str(deb))
    for path in ("./usr/bin/kavri", f"./usr/share/applications/{APP_ID}.desktop",
                 f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg", "./usr/share/man/man1/kavri.1.gz",
                 "./usr/share/doc/kavri/copyright"):
        assert path in listing, path
    # No field that names a page which is not there.
    assert not re.search(r"^Homepage:", run("dpkg-deb", "-f", str(deb)), re.M)
    if shutil.which("apt-get"):
        # Dependency resolution against this system's package lists, without installing.
        simulated = subprocess.run(["apt-get", "install", "-s", str(deb)], capture_output=True, text=True,
                                   timeout=120)
        assert simulated.returncode == 0, simulated.stderr
        assert re.search(r"^Inst kavri ", simulated.stdout, re.M), simulated.stdout
    root = tmp_path / "root"
    run("dpkg-deb", "-x", str(deb), str(root))
    assert run(str(root / "usr" / "bin" / "kavri"), "--version") == "kavri 0.1.0\n"
    assert_stripped(root / "usr" / "bin" / "kavri")
    copyright_text = (root / "usr" / "share" / "doc" / "kavri" / "copyright").read_text()
    assert copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
