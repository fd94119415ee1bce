#!/usr/bin/env bash
# Installs what is missing, builds Pelmora (Release) and starts it.
#   ./run.sh          Pelmora with your own settings
#   ./run.sh --demo   Pelmora set up for a sample mailbox on a local server (README, "Demo")
set -euo pipefail
cd "$(dirname "$0")"
demo=false
if [ "${1:-}" = "--demo" ]; then
    demo=true
    shift
fi
source scripts/packages.sh
scripts/install-deps.sh "${BUILD_PACKAGES[@]}"
demo_option=OFF
$demo && demo_option=ON
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_BENCH=OFF \
    -DPELMORA_BUILD_DEMO=$demo_option >/dev/null
targets=(pelmora)
$demo && targets+=(pelmora-demo-server)
cmake --build build/release -j2 --target "${targets[@]}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    command="./run.sh"
    $demo && command="./run.sh --demo"
    cat >&2 <<MSG
Pelmora is built, but there is no display to show its window on.
Run it from a desktop session, or under a virtual display:
    apt-get install xvfb && xvfb-run -a $command
MSG
    exit 1
fi
$demo || exec build/release/bin/pelmora "$@"

# The demo: a POP3 server of our own on a free loopback port with a fresh copy of the sample
# mailbox, and Pelmora with settings of its own pointing at it, so the user's settings stay as
# they are. The working folder, where the body view extracts attachments, is kept afterwards.
bin="$PWD/build/release/bin"
settings=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-demo-settings.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-demo-files.XXXXXX")
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$settings"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

"$bin/pelmora-demo-server" tests/data/demo >"$settings/server.out" &
server=$!
port=""
for _ in $(seq 100); do
    port=$(head -n 1 "$settings/server.out")
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || { echo "The demo server did not start." >&2; exit 1; }
    sleep 0.1
done
[ -n "$port" ] || { echo "The demo server did not report its port." >&2; exit 1; }

mkdir -p "$settings/n.okavo"
cat >"$settings/n.okavo/Pelmora.conf" <<CONF
# HKEY_CURRENT_USER\Software\n.okavo\Pelmora
hostname=string:"127.0.0.1"
port=dword:$port
userid=string:"demo"
viewtype=dword:1
CONF

cat <<INFO
Demo mailbox: POP3 on 127.0.0.1 port $port, user "demo", password "demo".
Attachments shown in the body view are written to $work
INFO
status=0
(cd "$work" && XDG_CONFIG_HOME="$settings" "$bin/pelmora" "$@") || status=$?
echo "Attachments of this demo, if any, are in $work"
exit "$status"
