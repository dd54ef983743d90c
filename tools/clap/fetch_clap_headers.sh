#!/usr/bin/env bash
# The CLAP headers (MIT) the CLAP plugin and its test host are compiled on, taken from
# Debian's own source package of Qtractor, which carries them in src/clap/include:
#
#   tools/clap/fetch_clap_headers.sh BUILD_DIR EXPECTED_VERSION
#
# A deb-src list for bookworm main made from this machine's own Debian mirror, with
# apt lists and caches of its own in a scratch folder (tools/debian_sources.sh), lets
# `apt-get source --download-only` fetch the package, so nothing comes from anywhere
# but the package registry. The headers are copied into BUILD_DIR/deps/clap/include
# once their version (clap/version.h) is found to be EXPECTED_VERSION. Nothing is
# fetched again while that folder holds them.
set -euo pipefail
build=$(realpath -m "$1")
expected="$2"
deps="$build/deps"
include="$deps/clap/include"

version_of()   # version_of INCLUDE_DIR: MAJOR.MINOR.REVISION from clap/version.h
{
    local header="$1/clap/version.h" major minor revision
    [ -f "$header" ] || return 1
    major=$(sed -n 's/^#define CLAP_VERSION_MAJOR *\([0-9]*\).*/\1/p' "$header")
    minor=$(sed -n 's/^#define CLAP_VERSION_MINOR *\([0-9]*\).*/\1/p' "$header")
    revision=$(sed -n 's/^#define CLAP_VERSION_REVISION *\([0-9]*\).*/\1/p' "$header")
    [ -n "$major" ] && [ -n "$minor" ] && [ -n "$revision" ] || return 1
    echo "$major.$minor.$revision"
}

if [ "$(version_of "$include" 2>/dev/null)" = "$expected" ]; then
    exit 0
fi

fail()
{
    echo "fetch_clap_headers: $*" >&2
    echo "fetch_clap_headers: the CLAP plugin is built on the CLAP $expected headers in Debian's qtractor source package (src/clap/include)" >&2
    exit 1
}

# apt's lists, the package and the unpacking live outside the tree until the headers
# are whole: a tree may be configured while another job walks the checkout (the
# package build's dh_clean), and files that come and go under it fail that walk.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velour-clap.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$(realpath "$0")")/../debian_sources.sh"
fetch_debian_sources "$scratch/apt" "$scratch/sources" qtractor \
    || fail "apt could not fetch Debian's qtractor source package from $(debian_mirror)"
tarball=$(ls "$scratch/sources"/qtractor_*.orig.tar.* 2>/dev/null | head -1)
[ -n "$tarball" ] || fail "Debian's qtractor source package has no upstream tarball"

# apt has checked the files against the signed archive index already.
mkdir -p "$scratch/unpack"
tar -xf "$tarball" -C "$scratch/unpack" --wildcards '*/src/clap/include/clap/*' 2>/dev/null \
    || fail "$(basename "$tarball") holds no src/clap/include/clap"
got=$(version_of "$scratch/unpack"/*/src/clap/include) || fail "$(basename "$tarball") has no readable clap/version.h"
if [ "$got" != "$expected" ]; then
    fail "$(basename "$tarball") carries CLAP $got, not $expected: check the plugin against its headers, then change the expected version"
fi
rm -rf "$deps/clap"
mkdir -p "$deps/clap"
cp -r "$scratch/unpack"/*/src/clap/include "$include"
echo "CLAP $got headers from $(basename "$tarball")"
