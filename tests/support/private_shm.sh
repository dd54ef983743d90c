# Sourced first by the scripts that start a JACK server. JACK keeps one registry of
# servers for the whole machine in /dev/shm, with room for eight; a server that dies
# without deregistering keeps its slot, and once eight are stale no server starts
# ("Too many servers already active"). So the script runs again in mount and IPC
# namespaces of its own, with an empty tmpfs on /dev/shm: its server, semaphores and
# shared memory are private and vanish with it. Where the system allows no new
# namespace, the script goes on with the machine's /dev/shm.
if [ -z "${VELOUR_PRIVATE_SHM:-}" ]; then
    export VELOUR_PRIVATE_SHM=1
    for namespaces in "--mount --ipc" "--user --map-root-user --mount --ipc"; do
        # shellcheck disable=SC2086
        if unshare $namespaces sh -c 'mount -t tmpfs -o mode=1777 velour-shm /dev/shm' 2>/dev/null; then
            # shellcheck disable=SC2086
            exec unshare $namespaces bash -c 'mount -t tmpfs -o mode=1777 velour-shm /dev/shm && exec bash "$0" "$@"' "$0" "$@"
        fi
    done
    echo "note: no private /dev/shm here; JACK uses the machine's server registry"
fi
