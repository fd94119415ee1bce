#!/usr/bin/env bash
# Installs what is missing, builds Pelmora (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/install-deps.sh "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j2 --target pelmora

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'MSG'
Pelmora is built, but there is no display to show its window on.
Run it from a desktop session, or under a virtual display:
    apt-get install xvfb && xvfb-run -a ./run.sh
MSG
    exit 1
fi
exec build/release/bin/pelmora "$@"
