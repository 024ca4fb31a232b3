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

import pytest

from conftest import run, screenshot, window_geometry, xdotool

# The search bar is 4 rem high over a 1-pixel line; under it the list has
# 0.25 rem of padding and rows 2 rem high.
LIST_TOP = 65
LIST_PADDING = 4
ROW_HEIGHT = 32
# The page behind the rows; a dialog's layer darkens it to half.
LIST_BACKGROUND = (0x1E, 0x1E, 0x1E)
DIALOG_LAYER = (0x0F, 0x0F, 0x0F)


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
