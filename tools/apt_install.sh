#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing, as root or through
# sudo:
#
#   tools/apt_install.sh PACKAGE...
#
# On a desktop that has just booted, unattended upgrades hold the package locks for
# minutes: this waits for them (up to ten minutes) instead of failing. apt-get waits
# for the dpkg lock by itself (DPkg::Lock::Timeout) but not for the package lists'
# lock, so `update` is tried again while that one is held. Our own apt runs
# (parallel make stages) take turns on a lock of their own, and each looks again
# for what is missing once it has its turn.
set -euo pipefail

missing_of()
{
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
    done
}

[ -n "$(missing_of "$@")" ] || exit 0

# Read, never written: a lock on a file open for reading is a lock all the same, and
# any user can open it for reading once one user (root, say) has made it; opening another
# user's file in /tmp for writing is refused. Made readable by everyone, if missing.
lock="${TMPDIR:-/tmp}/velour-apt.lock"
[ -e "$lock" ] || (umask 022 && : >>"$lock")
exec 9<"$lock"
flock 9
mapfile -t missing < <(missing_of "$@")
[ "${#missing[@]}" -gt 0 ] || exit 0

sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
echo "Installing: ${missing[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
deadline=$((SECONDS + 600))
until "${apt[@]}" update -qq 2>"$log"; do
    if grep -q "Could not get lock" "$log" && [ "$SECONDS" -lt "$deadline" ]; then
        echo "Waiting for the package lists' lock: $(grep -m1 -o 'held by process.*' "$log")"
        sleep 5
    else
        cat "$log" >&2
        exit 1
    fi
done
cat "$log" >&2
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
