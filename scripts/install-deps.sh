#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet.
set -euo pipefail
missing=()
for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
# Package lists may be missing or stale on a new machine.
$sudo apt-get update -qq
# Debian starts a package's service as it installs it. The tests run private Dovecots of their
# own on free ports: a system-wide POP3 server on port 110 is not wanted, so Dovecot is kept
# from starting (policy-rc.d, which invoke-rc.d asks) and disabled for later boots.
policy=/usr/sbin/policy-rc.d
guard=false
if [[ " ${missing[*]} " == *" dovecot-pop3d "* ]] && [ ! -e "$policy" ]; then
    printf '#!/bin/sh\ncase "$1" in dovecot*) exit 101 ;; esac\nexit 0\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    guard=true
fi
status=0
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || status=$?
if $guard; then
    $sudo rm -f "$policy"
    if command -v systemctl >/dev/null; then
        $sudo systemctl disable dovecot.service dovecot.socket >/dev/null 2>&1 || true
    fi
fi
exit $status
