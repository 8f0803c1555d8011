#!/usr/bin/env bash
# Runs VarnelLumo on the demo databases:
#   1. sets up and builds (scripts/setup.sh);
#   2. starts a private MariaDB whose data stays in a per-user folder between
#      runs, so documents exported once stay exported;
#   3. creates the invoicing, warehouse and customs databases from demo/ the
#      first time only;
#   4. writes the demo's own ODBC lists and starts the program on them;
#   5. stops the server when the program ends.
#
#   run-demo.sh           keep the demo databases of earlier runs
#   run-demo.sh --reset   throw them away and load the demo data afresh
#
# Demo folder: ${XDG_DATA_HOME:-~/.local/share}/varnel-lumo (server data, ODBC
# lists, export files). The machine's own ODBC lists are never read or written:
# ODBCINI and ODBCSYSINI point at the demo's for the program alone. The program
# keeps its settings where it always does ($XDG_CONFIG_HOME, default ~/.config);
# when they name no output folder yet, the demo's export folder is stored there.
# VARNEL_DEMO_PORT chooses the first loopback port tried (default 33406).
set -euo pipefail
cd "$(dirname "$0")/.."
project=$(pwd)

reset=false
case "${1:-}" in
    "") ;;
    --reset) reset=true ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-demo.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
esac

demo_home=${XDG_DATA_HOME:-$HOME/.local/share}/varnel-lumo
state=$demo_home/mariadb
odbc_user_list=$demo_home/odbc/odbc.ini
odbc_system_dir=$demo_home/odbc/system
export_dir=$demo_home/exportaciones/
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
settings_file=$config_home/Orvandel/registry.reg
settings_key='Software\Orvandel\VarnelLumo'
program=$project/build/app/VarnelLumo

driver_name='MySQL ODBC 3.1 Driver (MariaDB Connector)'
# Invoicing and customs aliases are fixed by the program; the warehouse alias
# is given on its command line and arrives there in upper case.
fact_alias=varnel
aduana_alias=aduana_depo
depo_alias=DEPOSITO
# database:file of its sample data (the customs database starts empty: the
# program creates its currency table itself)
databases=(varnel_fact:demo/facturacion.sql varnel_depo:demo/deposito.sql varnel_aduana:)

server() { bash "$project/scripts/mariadb.sh" "$@" 9>&-; }
sql() { server sql "$state" "$@"; }

bash scripts/setup.sh

mkdir -p "$demo_home" "$odbc_system_dir" "$export_dir"

# One demo at a time: both would share the one server and its data.
exec 9>"$demo_home/run-demo.lock"
flock -n 9 || { echo "run-demo.sh: the demo is already running (lock $demo_home/run-demo.lock)" >&2; exit 1; }

program_pid=
stop_all() {
    # A second Ctrl-C must not cut the server's shutdown short.
    trap '' INT TERM HUP
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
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

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=${VARNEL_DEMO_PORT:-33406}
for _ in $(seq 1 50); do
    port_in_use "$port" || break
    port=$((port + 1))
done
port_in_use "$port" && { echo "run-demo.sh: no free loopback port found" >&2; exit 1; }

server start "$state" "$port"

for entry in "${databases[@]}"; do
    database=${entry%%:*}
    file=${entry#*:}
    if [ -n "$(sql -N -e "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME='$database'")" ]; then
        continue
    fi
    echo "Creating the demo database $database"
    sql -e "CREATE DATABASE \`$database\` CHARACTER SET utf8mb4"
    # A half-loaded database would be kept as it is by the next run: drop it.
    if [ -n "$file" ] && ! sql --default-character-set=utf8mb4 "$database" < "$file"; then
        sql -e "DROP DATABASE \`$database\`"
        echo "run-demo.sh: loading $file failed" >&2
        exit 1
    fi
done

driver_file=$(find /usr/lib/*/odbc /usr/lib/odbc /usr/lib64 -name libmaodbc.so 2>/dev/null | head -n 1 || true)
[ -n "$driver_file" ] || { echo "run-demo.sh: libmaodbc.so not found; install odbc-mariadb" >&2; exit 1; }

cat > "$odbc_system_dir/odbcinst.ini" <<EOF
[$driver_name]
Description=MariaDB Connector/ODBC
Driver=$driver_file
Threading=0
EOF
: > "$odbc_system_dir/odbc.ini"

data_source() {
    cat <<EOF
[$1]
Driver=$driver_name
Server=127.0.0.1
Port=$port
Database=$2
CharSet=utf8mb4

EOF
}
{
    data_source "$fact_alias" varnel_fact
    data_source "$depo_alias" varnel_depo
    data_source "$aduana_alias" varnel_aduana
} > "$odbc_user_list"

# The output folder goes into the settings only when they have none, so a
# folder the user chose in the configuration window is kept. No program offers
# to write one setting, so the line is added to the store's file directly, in
# its syntax, under its lock and by an atomic rename.
store_output_folder() {
    local escaped=${export_dir//\\/\\\\}
    escaped=${escaped//\"/\\\"}
    local line="\"DIRECTORIO\"=\"$escaped\""
    mkdir -p "$config_home"
    [ -d "$config_home/Orvandel" ] || mkdir -m 700 "$config_home/Orvandel"
    (umask 077 && : >> "$settings_file.lock" && : >> "$settings_file")
    # The program's own lock on the store, so that a running one loses nothing.
    exec 8>> "$settings_file.lock"
    flock 8
    local updated status=0
    updated=$(mktemp "$settings_file.XXXXXX")
    # Two passes over the file: the first looks for the value, the second
    # copies it, with the value added just below the key's line.
    # Texts reach awk through the environment: -v would take their backslashes as escapes.
    key="[$settings_key]" line=$line awk '
        BEGIN { key = ENVIRON["key"]; line = ENVIRON["line"] }
        /^\[/ { in_key = tolower($0) == tolower(key); if (in_key) seen = 1 }
        FNR == NR { if (in_key && tolower($0) ~ /^"directorio"=/) found = 1; next }
        found { exit }
        { print }
        in_key && /^\[/ { print line }
        END {
            if (found) exit 3
            if (!seen) { if (NR > 0) print ""; print key; print line }
        }' "$settings_file" "$settings_file" > "$updated" || status=$?
    case $status in
        0)
            sync "$updated"
            mv "$updated" "$settings_file"
            echo "Output folder $export_dir stored in $settings_file" ;;
        3) rm -f "$updated" ;;
        *) rm -f "$updated"; echo "run-demo.sh: cannot read $settings_file" >&2; exit 1 ;;
    esac
    exec 8>&-
}
store_output_folder

echo "Starting VarnelLumo (warehouse alias $depo_alias, MariaDB on 127.0.0.1:$port)"
ODBCINI=$odbc_user_list ODBCSYSINI=$odbc_system_dir XDG_CONFIG_HOME=$config_home \
    "$program" "/ALIAS_DEPO=$depo_alias" 9>&- &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=
exit "$status"
