#!/bin/sh
# The program on the null backend, sent each stop signal once its start-up
# has run (the data folder appears then), ends with exit code 0.
#   stops_on_signals.sh PROGRAM
set -u
program=$1
for signal in TERM INT HUP; do
    home=$(mktemp -d)
    HOME=$home "$program" &
    pid=$!
    waited=0
    while [ ! -d "$home/.kavri" ]; do
        kill -0 "$pid" 2>/dev/null || { echo "the program ended before start-up was done"; exit 1; }
        [ "$waited" -lt 600 ] || { echo "no start-up within 60 s"; kill -KILL "$pid"; exit 1; }
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -"$signal" "$pid"
    wait "$pid"
    code=$?
    rm -rf "$home"
    [ "$code" -eq 0 ] || { echo "SIG$signal: exit code $code, not 0"; exit 1; }
done
echo "each stop signal ended the program with exit code 0"
