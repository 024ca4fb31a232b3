#!/bin/sh
# The program on the null backend needs no desktop session of any kind: in
# a Wayland session without an X display it still runs its start-up (the
# data folder appears then) and ends on SIGTERM with exit code 0.
#   starts_in_any_session.sh PROGRAM
set -u
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
env -u DISPLAY HOME="$home" WAYLAND_DISPLAY=wayland-kavri-test XDG_SESSION_TYPE=wayland "$program" &
pid=$!
waited=0
while [ ! -d "$home/.kavri" ]; do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; echo "the program ended (exit code $?) before start-up was done"; exit 1; }
    [ "$waited" -lt 600 ] || { echo "no start-up within 60 s"; kill -KILL "$pid"; exit 1; }
    sleep 0.1
    waited=$((waited + 1))
done
kill -TERM "$pid"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || { echo "SIGTERM: exit code $code, not 0"; exit 1; }
echo "started in a Wayland session without an X display and stopped with exit code 0"
