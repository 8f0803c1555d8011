#!/usr/bin/env bash
# A private MariaDB server run as the project's own process: its data, socket
# and pid live in one folder; it listens on the loopback address only.
#   mariadb.sh start STATE_DIR PORT [DATABASE ...]   initialise when needed, start, wait, create databases
#   mariadb.sh stop STATE_DIR                        stop it by its own pid
#   mariadb.sh sql STATE_DIR                         a root client on its socket (reads standard input)
# The data folder stays in STATE_DIR between runs; the socket goes into a short
# folder under /tmp because socket paths are limited in length. Table names
# compare without regard to case, as the suite's databases always did.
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

client() {
    "$(find_bin mariadb mysql)" --no-defaults --protocol=socket -S "$(socket_of)" -uroot "$@"
}

running() {
    [ -f "$state/mariadbd.pid" ] && kill -0 "$(cat "$state/mariadbd.pid")" 2>/dev/null
}

start() {
    local port=${1:?port}; shift
    if running; then
        echo "mariadb.sh: already running (pid $(cat "$state/mariadbd.pid"))"
    else
        local rundir
        rundir=$(mktemp -d /tmp/varnel-mdb.XXXXXX)
        echo "$rundir/mysqld.sock" > "$state/socket.path"
        local as_user=()
        [ "$(id -u)" = 0 ] && as_user=(--user=root)
        if [ ! -d "$state/data/mysql" ]; then
            "$(find_bin mariadb-install-db mysql_install_db)" --no-defaults --datadir="$state/data" \
                --auth-root-authentication-method=socket --skip-test-db --lower-case-table-names=1 "${as_user[@]}" \
                > "$state/install.log" 2>&1 || { cat "$state/install.log" >&2; exit 1; }
        fi
        "$(find_bin mariadbd mysqld)" --no-defaults --datadir="$state/data" --socket="$(socket_of)" \
            --port="$port" --bind-address=127.0.0.1 --pid-file="$state/mariadbd.pid" \
            --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
            --lower-case-table-names=1 --skip-log-bin --innodb-buffer-pool-size=64M --log-error="$state/error.log" "${as_user[@]}" &
        local i
        for i in $(seq 1 600); do
            client -e 'select 1' >/dev/null 2>&1 && break
            kill -0 $! 2>/dev/null || { echo "mariadb.sh: server ended at start" >&2; cat "$state/error.log" >&2; exit 1; }
            sleep 0.1
        done
        client -e 'select 1' >/dev/null || { echo "mariadb.sh: server does not answer" >&2; exit 1; }
    fi
    local db
    {
        echo "CREATE USER IF NOT EXISTS '$db_user'@'localhost' IDENTIFIED BY '$db_password';"
        echo "CREATE USER IF NOT EXISTS '$db_user'@'127.0.0.1' IDENTIFIED BY '$db_password';"
        echo "GRANT ALL PRIVILEGES ON *.* TO '$db_user'@'localhost';"
        echo "GRANT ALL PRIVILEGES ON *.* TO '$db_user'@'127.0.0.1';"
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
