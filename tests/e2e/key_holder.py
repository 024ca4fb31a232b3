#!/usr/bin/python3
"""An X client that grabs one key combination on the root window first, the
way another program holding a hotkey does, and keeps it until it is ended.

    key_holder.py MODIFIERS KEYSYM      e.g. key_holder.py control space

Prints "HELD" once the server has accepted the grab, "REFUSED" if it did not.
"""
import ctypes
import signal
import sys

MASKS = {"shift": 1 << 0, "lock": 1 << 1, "control": 1 << 2, "alt": 1 << 3, "mod2": 1 << 4, "super": 1 << 6}


def main(argv):
    modifiers = 0
    for name in argv[1].split("+"):
        modifiers |= MASKS[name]
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                           ctypes.c_int, ctypes.c_int]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

    failed = []
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    handler = handler_type(lambda display, event: failed.append(1) or 0)
    x.XSetErrorHandler(handler)

    display = x.XOpenDisplay(None)
    root = x.XDefaultRootWindow(display)
    keycode = x.XKeysymToKeycode(display, x.XStringToKeysym(argv[2].encode()))
    # Only the plain combination: holding it is enough to refuse kavri's
    # grab, which includes this exact variant.
    x.XGrabKey(display, keycode, modifiers, root, 0, 1, 1)
    x.XSync(display, 0)
    print("REFUSED" if failed else "HELD", flush=True)
    signal.sigwait({signal.SIGTERM, signal.SIGINT})


if __name__ == "__main__":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    main(sys.argv)
