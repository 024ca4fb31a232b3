# What a user sees of the launcher, read from the screen: whether rows are
# drawn under the search bar, whether a dialog darkens the page, and named
# screenshots kept next to the tested program for people to look at.
#
#   view = LauncherView(kavri.window, tmp_path)
#   wait_until(lambda: view.row_count() == 2, message="two rows")
#   wait_until(view.dialog_open, message="a dialog")
#   view.save(e2e_screenshots, "tab-apps")   # the fixture below: a folder beside the program
import pathlib
import re
import subprocess
import time

import pytest

from conftest import run, screenshot, wait_until, window_geometry, xdotool

# The search bar is 4 rem high over a 1-pixel line; under it the list has
# 0.25 rem of padding and rows 2 rem high.
LIST_TOP = 65
LIST_PADDING = 4
ROW_HEIGHT = 32
# The page behind the rows; a dialog's layer darkens it to half.
LIST_BACKGROUND = (0x1E, 0x1E, 0x1E)
DIALOG_LAYER = (0x0F, 0x0F, 0x0F)
# The settings dialog's file-search delay field in the 1100x700 window, and
# the part of it where its text and caret are drawn (x, y, width, height).
SETTINGS_DELAY_FIELD = (450, 459)
SETTINGS_DELAY_TEXT = (355, 444, 300, 30)


def pixel(png, x, y):
    """(r, g, b) of one pixel of a PNG."""
    out = run("convert", str(png), "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],%[fx:int(255*p{{{x},{y}}}.g)],"
              f"%[fx:int(255*p{{{x},{y}}}.b)]", "info:")
    return tuple(int(v) for v in out.split(","))


def near(colour, expected, tolerance=3):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


class LauncherView:
    def __init__(self, wid, scratch_folder):
        self.wid = wid
        self._scratch = pathlib.Path(scratch_folder) / "view.png"

    def capture(self):
        return screenshot(self.wid, self._scratch)

    def row_count(self):
        """How many rows the list shows, from how far down anything is drawn under the search bar."""
        _, _, width, height = window_geometry(self.wid)
        box = run("convert", str(self.capture()), "-crop", f"{width}x{height - LIST_TOP}+0+{LIST_TOP}", "+repage",
                  "-bordercolor", "rgb(30,30,30)", "-border", "1", "-fuzz", "1%", "-format", "%@", "info:",
                  check=False)
        size, top = re.match(r"(\d+)x(\d+)\+\d+\+(\d+)", box).group(2, 3)
        if int(size) == 0:
            return 0
        # One past the lowest drawn line, counted from the list's top (the border taken off).
        bottom = int(top) + int(size) - 1
        return -(-(bottom - LIST_PADDING) // ROW_HEIGHT)

    def _corner(self):
        # The bottom left corner is outside every dialog's panel.
        _, _, _, height = window_geometry(self.wid)
        return pixel(self.capture(), 4, height - 4)

    def dialog_open(self):
        return near(self._corner(), DIALOG_LAYER)

    def no_dialog(self):
        return near(self._corner(), LIST_BACKGROUND)

    def _part(self, png, box):
        x, y, width, height = box
        return subprocess.run(["convert", str(png), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "rgb:-"],
                              capture_output=True, check=True, timeout=30).stdout

    def part(self, box):
        """The pixels of the part `box` (x, y, width, height) of the window as it is now."""
        return self._part(self.capture(), box)

    def _row_box(self, position):
        _, _, width, _ = window_geometry(self.wid)
        return 0, LIST_TOP + LIST_PADDING + position * ROW_HEIGHT, width, ROW_HEIGHT

    def selected_row(self):
        """The position of the row drawn selected (the light one), -1 when none is."""
        png = self.capture()
        for position in range(self.row_count()):
            _, top, _, _ = self._row_box(position)
            if sum(pixel(png, 8, top + ROW_HEIGHT // 2)) > 3 * 128:
                return position
        return -1

    def row_pictures(self):
        """The pixels of each drawn row, to tell later where the same text is drawn."""
        png = self.capture()
        return [self._part(png, self._row_box(position)) for position in range(self.row_count())]

    def focus_settings_shortcut(self):
        """With the settings dialog open: gives its shortcut list the keyboard focus.

        The page puts the focus in the search box whenever the window gains
        it, and on a busy machine that can reach the page after the dialog
        has opened. So keys go to the dialog only once the focus is seen in
        it: clicked into, the delay field shows its caret (it is drawn there
        only while the field has the focus), and the shortcut list is five
        fields before it."""
        looks = [self.part(SETTINGS_DELAY_TEXT)]

        def field_drawn():
            time.sleep(0.2)
            looks.append(self.part(SETTINGS_DELAY_TEXT))
            return looks[-1] == looks[-2]
        # Drawn whole first (its value comes from the program), then the
        # caret is the one change a click can make there.
        wait_until(field_drawn, message="the settings dialog's delay field drawn")
        without_caret = looks[-1]

        def caret_in_delay_field():
            self.click(*SETTINGS_DELAY_FIELD)
            time.sleep(0.2)
            return self.part(SETTINGS_DELAY_TEXT) != without_caret
        wait_until(caret_in_delay_field, message="the caret in the settings dialog's delay field")
        for _ in range(5):
            xdotool("key", "shift+Tab")

    def save(self, folder, name):
        return screenshot(self.wid, pathlib.Path(folder) / f"{name}.png")

    def click(self, x, y):
        xdotool("mousemove", "--window", self.wid, x, y, "click", "1")


@pytest.fixture
def e2e_screenshots(request):
    """The folder for screenshots: e2e-screenshots beside the tested program."""
    folder = pathlib.Path(request.config.getoption("--kavri-binary")).resolve().parent / "e2e-screenshots"
    folder.mkdir(exist_ok=True)
    return folder


@pytest.fixture(autouse=True)
def pointer_out_of_the_way():
    """Rows follow the pointer; park it off the centred launcher so it selects nothing."""
    xdotool("mousemove", 0, 0)
