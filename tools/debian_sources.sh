# Debian source packages through apt, with a deb-src list for bookworm main made from
# this machine's own Debian mirror and apt lists and caches of the caller's own, so
# that nothing comes from anywhere but the package registry. Sourced:
#
#   source tools/debian_sources.sh
#   fetch_debian_sources APT_DIR SOURCES_DIR PACKAGE...
#
# Each package's source files (.dsc, upstream and Debian tarballs) land in SOURCES_DIR,
# checked by apt against the signed archive index; a package already there is not
# fetched again. Returns non-zero, with apt's own message, when apt cannot.

debian_mirror()   # the first Debian archive URI this machine's apt uses
{
    local uri=""
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' \
            /etc/apt/sources.list.d/debian.sources)
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' \
            /etc/apt/sources.list)
    fi
    echo "${uri:-http://deb.debian.org/debian}"
}

fetch_debian_sources()
{
    local apt_dir="$1" sources="$2" package
    shift 2
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$sources"
    local apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=-"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
        -o "Dir::State::Status=/var/lib/dpkg/status" -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
    local wanted
    wanted="deb-src $(debian_mirror) bookworm main"
    if [ ! -f "$apt_dir/sources.list" ] || [ "$(cat "$apt_dir/sources.list")" != "$wanted" ] \
        || ! ls "$apt_dir/lists" | grep -q Sources; then
        echo "$wanted" >"$apt_dir/sources.list"
        apt-get "${apt_options[@]}" update -qq || return 1
    fi
    for package; do
        ls "$sources"/"$package"_*.dsc >/dev/null 2>&1 && continue
        (cd "$sources" && apt-get "${apt_options[@]}" source --download-only -qq "$package") || return 1
    done
}
