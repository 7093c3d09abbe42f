#!/usr/bin/env python3
"""Frees the server slots of JACK servers that are gone.

jackd (JACK 2) keeps a registry of running servers in /dev/shm/jack-shm-registry with a fixed number
of slots (8). A server killed before it could unregister keeps its slot; jackd reclaims such a slot
only when a server of the same name starts again. The tests name their servers after their process
ids, so on a machine where servers were killed (a timeout, a crash) the slots fill up and jackd
refuses to start with "Too many servers already active". This applies jackd's own rule (a slot whose
process no longer exists is free) to every slot before a test starts its server.

usage: jack_registry.py sweep [REGISTRY]    prints what it freed; changes nothing it does not understand
       jack_registry.py list [REGISTRY]
"""
import os
import struct
import sys

MAGIC = 0x4A41434B          # "JACK"
HEADER = 24                 # magic, protocol, type, size, hdr_len, entry_len
SLOT = 264                  # pid_t, then the name (JACK_SERVER_NAME_SIZE + 1), padded to 4


def slots(data):
    """(offset, pid, name) of each server slot, or None when the layout is not the one known."""
    if len(data) < HEADER:
        return None
    magic, = struct.unpack_from("<I", data, 0)
    hdr_len, = struct.unpack_from("<i", data, 16)
    count, rest = divmod(hdr_len - HEADER, SLOT)
    if magic != MAGIC or rest != 0 or not 0 < count <= 64 or hdr_len > len(data):
        return None
    found = []
    for index in range(count):
        offset = HEADER + index * SLOT
        pid, = struct.unpack_from("<i", data, offset)
        name = data[offset + 4:offset + SLOT].split(b"\0", 1)[0].decode("utf-8", "replace")
        found.append((offset, pid, name))
    return found


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True         # another user's process
    return True


def main(argv):
    if len(argv) < 2 or argv[1] not in ("sweep", "list"):
        print("usage: jack_registry.py sweep|list [REGISTRY]", file=sys.stderr)
        return 2
    path = argv[2] if len(argv) > 2 else "/dev/shm/jack-shm-registry"
    try:
        with open(path, "rb") as f:
            data = bytearray(f.read())
    except FileNotFoundError:
        return 0            # no server has run yet
    except OSError as e:
        print(f"jack registry: cannot read {path}: {e}", file=sys.stderr)
        return 0
    found = slots(data)
    if found is None:
        print(f"jack registry: {path} has an unknown layout; left as it is", file=sys.stderr)
        return 0
    if argv[1] == "list":
        for _, pid, name in found:
            if pid:
                print(f"{pid} {'running' if alive(pid) else 'gone'} {name}")
        return 0
    freed = []
    for offset, pid, name in found:
        if pid > 0 and not alive(pid):
            data[offset:offset + SLOT] = bytes(SLOT)
            freed.append(f"{name} ({pid})")
    if freed:
        try:
            with open(path, "r+b") as f:
                f.write(data[:HEADER + len(found) * SLOT])
        except OSError as e:
            print(f"jack registry: cannot free the slots of servers that are gone: {e}", file=sys.stderr)
            return 0
        print(f"jack registry: freed the slots of servers that are gone: {', '.join(freed)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
