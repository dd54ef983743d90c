#!/bin/bash
# tools/apt_install.sh takes its turn lock as any user: run once as root (which makes
# the lock file), then as another user, each with packages to install. Package tools are
# stand-ins that say what they were asked; the lock and the folder are the test's own.
#
# usage: apt_install_test.sh REPO_ROOT
set -u
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root, to run it as root and then as another user"; exit 0; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -m 1777 "$work/tmp"     # a folder like /tmp: anyone writes, only owners replace
mkdir -m 755 "$work/bin"
# A copy the other user can read wherever the clone is (root's home is closed to others).
script="$work/apt_install.sh"
install -m 755 "$1/tools/apt_install.sh" "$script"
for tool in dpkg-query apt-get sudo; do
    case "$tool" in
        dpkg-query) body='exit 1' ;;                                   # every package is missing
        apt-get) body='echo "apt-get $*" >>"$TMPDIR/asked-$(id -u).txt"' ;;
        sudo) body='exec "$@"' ;;
    esac
    printf '#!/bin/sh\n%s\n' "$body" >"$work/bin/$tool"
    chmod 755 "$work/bin/$tool"
done

source "$(dirname "$(realpath "$0")")/../support/checks.sh"

run_as()   # run_as USER: the script for one package, with the stand-ins first on the path
{
    setpriv --reuid="$1" --regid="$1" --clear-groups \
        env PATH="$work/bin:$PATH" TMPDIR="$work/tmp" HOME="$work" bash "$script" velour-test-package >"$work/out.txt" 2>&1
}

run_as 0 && pass "as root" || fail "as root: $(cat "$work/out.txt")"
[ -e "$work/tmp/velour-apt.lock" ] && [ "$(stat -c %u "$work/tmp/velour-apt.lock")" = 0 ] \
    && pass "the lock file is root's" || fail "no lock file of root's"
nobody=$(id -u nobody)
run_as "$nobody" && pass "then as another user, with root's lock file there" || fail "as another user: $(cat "$work/out.txt")"
[ "$(cat "$work"/tmp/asked-*.txt | grep -c 'install -y')" -eq 2 ] && pass "each asked for the missing package" \
    || fail "what apt-get was asked: $(cat "$work"/tmp/asked-*.txt)"

summary
