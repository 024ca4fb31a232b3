#!/usr/bin/env bash
# A copy of the test program in a folder whose path is longer than MAX_PATH,
# with Japanese letters, finds its own file.   long_path_program.sh TESTS.exe
# Wine's CreateProcessW cannot start a program there, but its loader can, so
# the copy is started from this side.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
program=$(readlink -f "$1")
export LANG=C.UTF-8 # the environment reaches the program in the locale's encoding
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=$work
while [ ${#folder} -le 300 ]; do folder="$folder/とても長いフォルダ long folder"; done
mkdir -p "$folder"
cp "$program" "$folder/"
copy="$folder/$(basename "$program")"
expected="Z:${copy//\//\\}"
output=$(KAVRI_EXPECTED_PROGRAM=$expected "$here/../../tools/wine-run" "$copy" \
    --gtest_filter=win32_run_by_script.reports_the_file_it_was_started_from 2>&1) || { echo "$output"; exit 1; }
echo "$output"
# A skip (the variable never arrived) counts as a failure here.
grep -qF '[       OK ] win32_run_by_script.reports_the_file_it_was_started_from' <<<"$output"
