#!/usr/bin/env bash
# scripts/install-deps.sh run by an ordinary user on a machine that lacks packages, with apt-get, sudo,
# id and dpkg-query stood in for: what reaches apt-get, or what the user is told.
#   install-deps-as-user.sh CASE    CASE: sudo (sudo installed) or no-sudo
set -euo pipefail
script="$(cd "$(dirname "$0")/.." && pwd)/scripts/install-deps.sh"
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT

# Only the programs the script needs, so that a sudo of this machine's is not found by accident.
for program in bash env grep dirname cat; do ln -s "$(command -v "$program")" "$stubs/$program"; done
printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || echo olvarin\n' > "$stubs/id"
printf '#!/bin/sh\nexit 1\n' > "$stubs/dpkg-query"
printf '#!/bin/sh\necho "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset} $*"\n' > "$stubs/apt-get"
# Like sudo in its default configuration: the command runs with a reset environment.
[ "$1" = sudo ] && printf '#!/bin/sh\nexec env -i PATH="$PATH" "$@"\n' > "$stubs/sudo"
# Not "$stubs"/*: chmod follows the links to the system's own programs.
chmod +x "$stubs/id" "$stubs/dpkg-query" "$stubs/apt-get"
[ "$1" = sudo ] && chmod +x "$stubs/sudo"

PATH="$stubs" bash "$script" test 2>&1 || echo "exit status $?"
