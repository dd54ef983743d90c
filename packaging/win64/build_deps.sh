#!/usr/bin/env bash
# The libraries the Windows build links that Debian builds no MinGW-w64 copy of,
# cross-compiled from Debian's own source packages into a private prefix:
#
#   packaging/win64/build_deps.sh BUILD_DIR
#
# BUILD_DIR/deps/apt holds a deb-src list for bookworm main made from this machine's
# own Debian mirror, with apt lists and caches of its own; `apt-get source
# --download-only` fetches each package's upstream tarball through it, so nothing
# comes from anywhere but the package registry. Each library is built static and
# installed into BUILD_DIR/deps/prefix. A library already installed there with the
# same source version is not built again.
set -euo pipefail
build=$(realpath -m "$1")
deps="$build/deps"
prefix="$deps/prefix"
apt_dir="$deps/apt"
sources="$deps/sources"
work="$deps/work"
toolchain="$(cd "$(dirname "$0")/../.." && pwd)/cmake/x86_64-w64-mingw32.cmake"
jobs=$(nproc)
mkdir -p "$prefix" "$work"

packages=(libpng1.6 libjpeg-turbo expat curl libogg libvorbis flac)

source "$(dirname "$(realpath "$0")")/../../tools/debian_sources.sh"

unpack()   # unpack PACKAGE: the source tree with Debian's patches (its security fixes) applied, fresh, in $work
{
    rm -rf "${work:?}/$1"
    # apt has checked the files against the signed archive index already.
    dpkg-source --no-check -x "$(ls "$sources"/"$1"_*.dsc)" "$work/$1" >/dev/null
    echo "$work/$1"
}

build_cmake()   # build_cmake PACKAGE CMAKE_OPTIONS...
{
    local package="$1"; shift
    local stamp="$prefix/.built-$package" version
    version=$(basename "$(ls "$sources"/"$package"_*.dsc)" .dsc)
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] && return 0
    echo "building $version for Windows x86-64"
    local tree
    tree=$(unpack "$package")
    local source_dir="$tree"
    [ -f "$tree/CMakeLists.txt" ] || source_dir="$tree/$package"   # expat keeps its sources one level down
    cmake -S "$source_dir" -B "$tree/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELOUR_WIN64_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" >"$tree/configure.log" 2>&1 \
        || { tail -30 "$tree/configure.log"; exit 1; }
    # Debian's fixes to expat test "#if XML_DTD == 1", as its own autotools build defines it.
    [ -f "$tree/build/expat_config.h" ] && sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$tree/build/expat_config.h"
    cmake --build "$tree/build" -j"$jobs" >"$tree/build.log" 2>&1 || { tail -40 "$tree/build.log"; exit 1; }
    cmake --install "$tree/build" >/dev/null
    echo "$version" >"$stamp"
}

fetch_debian_sources "$apt_dir" "$sources" "${packages[@]}"

# curl takes as long as all the others together, most of it in a configure step that
# keeps one core busy: it builds beside them. Its picky-warnings probes (a third of that
# step) are off: they choose warning flags only.
(
    build_cmake curl -DPICKY_COMPILER=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
        -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=OFF -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON \
        -DBUILD_CURL_EXE=OFF -DENABLE_MANUAL=OFF -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none
) >"$deps/curl-lane.log" 2>&1 &
curl_lane=$!

build_cmake libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON
build_cmake libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# The framework's JPEG reader is compiled with the library's internal definitions,
# inside a namespace of its own: it needs jconfig.h to declare `boolean` there even
# when Windows' rpcndr.h has declared it (the same type) already.
[ -f "$prefix/include/jpegint.h" ] || cp "$work/libjpeg-turbo/jpegint.h" "$prefix/include/"
# Only when it is not so yet: a rewritten header would compile the framework's graphics again.
grep -q '^#ifndef __RPCNDR_H__ ' "$prefix/include/jconfig.h" \
    && sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1 /* also after rpcndr.h, for readers that include this in a namespace */|' \
        "$prefix/include/jconfig.h"
build_cmake expat -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON
build_cmake libogg -DINSTALL_DOCS=OFF
build_cmake libvorbis
build_cmake flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF

curl_status=0
wait "$curl_lane" || curl_status=$?
cat "$deps/curl-lane.log"
[ "$curl_status" -eq 0 ] || exit 1

# Header-only libraries go into the prefix too: the build machine's /usr/include
# never goes on a Windows compiler's path.
for header in nlohmann; do
    [ -d "$prefix/include/$header" ] || cp -r "/usr/include/$header" "$prefix/include/"
done
mkdir -p "$prefix/share/cmake"
[ -d "$prefix/share/cmake/nlohmann_json" ] || cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
echo "Windows libraries ready in $prefix"
