#!/usr/bin/env bash
# Runs VarnelLumo on the demo databases:
#   1. takes the demo's lock, so that one demo runs at a time;
#   2. sets up and builds the program (scripts/setup.sh);
#   3. starts a private MariaDB whose data stays in a per-user folder between
#      runs, so documents exported once stay exported;
#   4. creates the invoicing, warehouse and customs databases from demo/ the
#      first time only, and dates the documents from today on every run, so
#      that the default dates of a search find them;
#   5. stores the demo's output folder in the settings when they name none, and
#      starts the program on the build's demo ODBC lists (build/demoenv);
#   6. stops the server when the program ends.
#
#   run-demo.sh           keep the demo databases of earlier runs
#   run-demo.sh --reset   throw them away and load the demo data afresh
#
# Demo folder: ${XDG_DATA_HOME:-~/.local/share}/varnel-lumo (server data, export
# files). LUMO_DEMO_PORT=N moves its server to port N of 127.0.0.1. The
# machine's own ODBC lists are never read or written. The program keeps its
# settings where it always does ($XDG_CONFIG_HOME, default ~/.config).
set -euo pipefail
cd "$(dirname "$0")/.."
project=$(pwd)

reset=false
case "${1:-}" in
    "") ;;
    --reset) reset=true ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-demo.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
esac

# The program is a window: without a display it could only abort, after the
# whole build and the server's start.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run-demo.sh: no display to show the program on (DISPLAY and WAYLAND_DISPLAY are not set)." >&2
    echo "Run it from a desktop session, or under a virtual display:" >&2
    echo "    sudo apt-get install xvfb && xvfb-run -a bash scripts/run-demo.sh" >&2
    exit 1
fi

demo_home=${XDG_DATA_HOME:-$HOME/.local/share}/varnel-lumo
state=$demo_home/mariadb
export_dir=$demo_home/exportaciones/
environment=$project/build/demoenv
# The warehouse alias is given on the command line; the others are fixed by the program.
depo_alias=DEPOSITO
# database:file of its sample data, after the suite's tables (the customs
# database starts empty: the program creates its currency table itself)
databases=(varnel_fact:facturacion varnel_depo:deposito varnel_aduana:)

server() { bash "$project/scripts/mariadb.sh" "$@" 9>&-; }
sql() { server sql "$state" "$@"; }

mkdir -p "$demo_home" "$export_dir"

# One demo at a time: both would share the one server and its data.
exec 9>"$demo_home/run-demo.lock"
flock -n 9 || { echo "run-demo.sh: the demo is already running (lock $demo_home/run-demo.lock)" >&2; exit 1; }

bash scripts/setup.sh VarnelLumo ajustes_demo 9>&-

program_pid=
stop_all() {
    # A second Ctrl-C must not cut the server's shutdown short.
    trap '' INT TERM HUP
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    server stop "$state" || true
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A server still running here was left by a demo that did not end cleanly.
server stop "$state"
if $reset; then
    echo "Removing the demo databases in $state"
    rm -rf "$state"
fi
port=$(cat "$environment/mariadb.port")
server start "$state" "$port"

for entry in "${databases[@]}"; do
    database=${entry%%:*}
    name=${entry#*:}
    [ -z "$(sql -N -e "SHOW DATABASES LIKE '$database'")" ] || continue
    echo "Creating the demo database $database"
    sql -e "CREATE DATABASE \`$database\` CHARACTER SET utf8mb4"
    [ -n "$name" ] || continue
    # A half-loaded database would be kept as it is by the next run: drop it.
    if ! cat "demo/${name}_tablas.sql" "demo/$name.sql" | sql --default-character-set=utf8mb4 "$database"; then
        sql -e "DROP DATABASE \`$database\`"
        echo "run-demo.sh: loading demo/$name.sql failed" >&2
        exit 1
    fi
done
sql varnel_fact < demo/fechas.sql

build/demo/ajustes_demo "$export_dir"

echo "Starting VarnelLumo (warehouse alias $depo_alias, MariaDB on 127.0.0.1:$port)"
ODBCINI=$environment/user/odbc.ini ODBCSYSINI=$environment/sys \
    build/app/VarnelLumo "/ALIAS_DEPO=$depo_alias" 9>&- &
# In the background, so that a signal to this script reaches the program too.
program_pid=$!
wait "$program_pid"
