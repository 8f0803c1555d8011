#!/usr/bin/env bash
# A private MariaDB server run as the project's own process: its data, socket
# and pid live in one folder; it listens on the loopback address only.
#   mariadb.sh start STATE_DIR PORT [DATABASE ...]   initialise when needed, start, wait, create databases
#   mariadb.sh stop STATE_DIR                        stop it by its own pid
#   mariadb.sh sql STATE_DIR                         an administrator's client on its socket (reads standard input)
# The data folder stays in STATE_DIR between runs; the socket goes into a short
# folder under /tmp because socket paths are limited in length. Table names
# compare without regard to case, as the suite's databases always did. The
# server's administrator is the system user who created its data folder, let in
# over the socket without a password, so that any user can run it.
set -euo pipefail

cmd=${1:?start, stop or sql}
state=${2:?state folder}
mkdir -p "$state"
state=$(cd "$state" && pwd)

db_user=${VARNEL_DB_USER:-agxowj}
db_password=${VARNEL_DB_PASSWORD:-bluecedar}

find_bin() {
    local name
    for name in "$@"; do
        command -v "$name" 2>/dev/null && return 0
        [ -x "/usr/sbin/$name" ] && { echo "/usr/sbin/$name"; return 0; }
    done
    echo "mariadb.sh: none of $* found; install mariadb-server" >&2
    return 1
}

socket_of() { cat "$state/socket.path" 2>/dev/null || true; }

administrator=$(id -un)

client() {
    "$(find_bin mariadb mysql)" --no-defaults --protocol=socket -S "$(socket_of)" -u"$administrator" "$@"
}

# Something already accepts connections on the port.
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

port_message() {
    echo "mariadb.sh: port $1 on 127.0.0.1 is in use by another program; choose another one" \
        "(LUMO_DEMO_PORT for the demo, LUMO_TEST_PORT for the tests, LUMO_BENCH_PORT for the benchmark)" >&2
}

# A failed start, with the server's own cause: the errors it logged since this
# start (its last lines when it logged none), then the client's last answer.
start_failure() {
    echo "mariadb.sh: $1" >&2
    local logged
    logged=$(logged_since_start)
    grep -F '[ERROR]' <<<"$logged" >&2 || tail -n 20 <<<"$logged" >&2
    [ -z "$2" ] || echo "$2" >&2
    abandon_start
}

# A server that answers but refuses the user running this script: its data
# folder was made by another system user.
refused() {
    echo "mariadb.sh: the server in $state does not let $administrator in; its data was made by another user" >&2
    echo "$1" >&2
    abandon_start
}

abandon_start() {
    if kill "$server_pid" 2>/dev/null; then wait "$server_pid" 2>/dev/null || true; fi
    rm -rf "$rundir"
    rm -f "$state/socket.path"
    exit 1
}

logged_since_start() { tail -n +"$((log_lines + 1))" "$state/error.log" 2>/dev/null || true; }

running() {
    [ -f "$state/mariadbd.pid" ] && kill -0 "$(cat "$state/mariadbd.pid")" 2>/dev/null
}

start() {
    local port=${1:?port}; shift
    if running; then
        echo "mariadb.sh: already running (pid $(cat "$state/mariadbd.pid"))"
    else
        if port_taken "$port"; then port_message "$port"; exit 1; fi
        local rundir
        rundir=$(mktemp -d /tmp/varnel-mdb.XXXXXX)
        echo "$rundir/mysqld.sock" > "$state/socket.path"
        local as_user=()
        [ "$(id -u)" = 0 ] && as_user=(--user=root)
        if [ ! -d "$state/data/mysql" ]; then
            "$(find_bin mariadb-install-db mysql_install_db)" --no-defaults --datadir="$state/data" \
                --auth-root-authentication-method=socket --auth-root-socket-user="$administrator" \
                --skip-test-db --lower-case-table-names=1 "${as_user[@]}" \
                > "$state/install.log" 2>&1 || { cat "$state/install.log" >&2; exit 1; }
        fi
        log_lines=0
        [ ! -f "$state/error.log" ] || log_lines=$(wc -l < "$state/error.log")
        "$(find_bin mariadbd mysqld)" --no-defaults --datadir="$state/data" --socket="$(socket_of)" \
            --port="$port" --bind-address=127.0.0.1 --pid-file="$state/mariadbd.pid" \
            --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
            --lower-case-table-names=1 --skip-log-bin --innodb-buffer-pool-size=64M --log-error="$state/error.log" "${as_user[@]}" \
            >>"$state/error.log" 2>&1 &
        server_pid=$!
        local i answer=
        for i in $(seq 1 600); do
            answer=$(client -e 'select 1' 2>&1 >/dev/null) && break
            if ! kill -0 "$server_pid" 2>/dev/null; then
                if grep -qF 'Address already in use' <<<"$(logged_since_start)"; then
                    port_message "$port"
                    abandon_start
                fi
                start_failure "the server ended at start:" ""
            fi
            # The server answers but refuses the administrator: waiting will not help.
            case "$answer" in *"ERROR 1698"* | *"ERROR 1045"*) refused "$answer" ;; esac
            sleep 0.1
        done
        [ -z "$answer" ] || start_failure "the server does not answer:" "$answer"
    fi
    local db
    {
        echo "CREATE USER IF NOT EXISTS '$db_user'@'localhost' IDENTIFIED BY '$db_password';"
        echo "CREATE USER IF NOT EXISTS '$db_user'@'127.0.0.1' IDENTIFIED BY '$db_password';"
        echo "GRANT ALL PRIVILEGES ON *.* TO '$db_user'@'localhost' WITH GRANT OPTION;"
        echo "GRANT ALL PRIVILEGES ON *.* TO '$db_user'@'127.0.0.1' WITH GRANT OPTION;"
        for db in "$@"; do echo "CREATE DATABASE IF NOT EXISTS \`$db\` CHARACTER SET utf8mb4;"; done
    } | client
}

stop() {
    if running; then
        local pid
        pid=$(cat "$state/mariadbd.pid")
        kill "$pid"
        for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
    fi
    local sock
    sock=$(socket_of)
    [ -n "$sock" ] && rm -rf "$(dirname "$sock")"
    rm -f "$state/socket.path"
}

case "$cmd" in
    start) shift 2; start "$@" ;;
    stop) stop ;;
    sql) shift 2; client "$@" ;;
    *) echo "usage: mariadb.sh start|stop|sql STATE_DIR ..." >&2; exit 2 ;;
esac
