#!/usr/bin/env bash
# Installs what the project needs on Debian 12 (when something is missing),
# then configures and builds into ./build. Safe to run again.
#   setup.sh              build everything
#   setup.sh TARGET ...   build those targets only
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    g++ cmake make pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-odbc
    unixodbc unixodbc-dev odbc-mariadb libsqliteodbc odbc-mdbtools
    mariadb-server mariadb-client
    libpugixml-dev libcurl4-openssl-dev ca-certificates
    libgtest-dev
    python3 openssl tzdata
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    as_root=()
    [ "$(id -u)" = 0 ] || as_root=(sudo)
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    # The server package must not start a system-wide MariaDB: the project runs its own.
    DEBIAN_FRONTEND=noninteractive RUNLEVEL=1 "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build build -j"$(nproc)" "${targets[@]}"
