#!/bin/sh
# Runs a program inside a private D-Bus session whose Secret Service is a GNOME keyring of its
# own, unlocked with a test password; its files live in a temporary folder removed afterwards.
# The user's own keyring and session are never touched.
set -eu
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export HOME="$data" XDG_DATA_HOME="$data/data" XDG_RUNTIME_DIR="$data/run"
mkdir -p "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c \
    'printf %s pelmora-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null &&
     "$@"' sh "$@"
