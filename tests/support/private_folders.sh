# Sourced first (with no arguments) by a script that needs folders of the machine's
# to itself: it runs the script again in mount and IPC namespaces of its own, with
# an empty tmpfs on each folder named in `private_folders` (set before sourcing).
#   /dev/shm: JACK keeps one registry of servers for the whole machine there, with
#     room for eight; a server that dies without deregistering keeps its slot, and
#     once eight are stale no server starts ("Too many servers already active").
# What the script makes there is private and vanishes with it. Where the system
# allows no new namespace, the script goes on with the machine's folders.
if [ -z "${VELOUR_PRIVATE_FOLDERS:-}" ]; then
    export VELOUR_PRIVATE_FOLDERS="${private_folders[*]}"
    mounts=""
    for folder in "${private_folders[@]}"; do mounts="$mounts mount -t tmpfs -o mode=1777 velour-private $folder &&"; done
    for namespaces in "--mount --ipc" "--user --map-root-user --mount --ipc"; do
        # shellcheck disable=SC2086
        if unshare $namespaces sh -c "$mounts true" 2>/dev/null; then
            # shellcheck disable=SC2086
            exec unshare $namespaces bash -c "$mounts exec bash \"\$0\" \"\$@\"" "$0" "$@"
        fi
    done
    echo "note: no private ${private_folders[*]} here; the machine's are used"
fi
