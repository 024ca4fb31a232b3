#!/bin/sh
# Starts chromium without the switch that headless mode uses to hide
# scrollbars, so that a test sees the room a text area's scrollbar takes, as
# it does in the launcher window.
for arg do
	shift
	[ "$arg" = --hide-scrollbars ] && continue
	set -- "$@" "$arg"
done
exec "${KAVRI_REAL_CHROMIUM:-chromium}" "$@"
