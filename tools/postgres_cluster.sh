#!/usr/bin/env bash
# Starts and stops a throw-away PostgreSQL cluster for the tests of the class
# server's PostgreSQL store, from Debian's postgresql package (its newest version in
# /usr/lib/postgresql). The cluster lives in a new temporary folder, which also holds
# its socket; it takes no TCP connections, so it never meets the package's own main
# cluster or anything else on a port. Its superuser "postgres" signs in without a
# password over that socket. As root, initdb and the server run as the postgres user
# (initdb refuses root).
#   tools/postgres_cluster.sh start         start one; prints two lines: the folder,
#                                           then the connection for libpq (key=value)
#   tools/postgres_cluster.sh restart FOLDER
#                                           stop it (ending its connections) and
#                                           start it again on the same socket
#   tools/postgres_cluster.sh stop FOLDER   stop it and remove the folder
#   tools/postgres_cluster.sh --help        print this
set -euo pipefail
source "$(dirname "$0")/script_usage.sh"
script_help_asked "$@" && { script_usage; exit 0; }

runner=()
[ "$(id -u)" -eq 0 ] && runner=(runuser -u postgres --)
bin=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin -type d 2>/dev/null | sort -V | tail -n 1)

case "${1:-}" in
  start)
    [ $# -eq 1 ] || script_refuse "start takes nothing more"
    [ -n "$bin" ] && [ -x "$bin/initdb" ] || script_refuse "no PostgreSQL server: install the postgresql package"
    folder=$(mktemp -d /tmp/tivelka-postgres.XXXXXX)
    [ ${#runner[@]} -eq 0 ] || chown postgres: "$folder"
    # The port only names the socket in the folder; a free one all the same, so that
    # the cluster could be opened to TCP without meeting another.
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    if ! "${runner[@]}" "$bin/initdb" -D "$folder/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
        >"$folder/initdb.log" 2>&1; then
      cat "$folder/initdb.log" >&2
      rm -rf "$folder"
      exit 1
    fi
    if ! "${runner[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
        -o "-k $folder -p $port -c listen_addresses= -c max_connections=300" start >/dev/null; then
      cat "$folder/server.log" >&2
      rm -rf "$folder"
      exit 1
    fi
    echo "$folder"
    echo "host=$folder port=$port user=postgres dbname=postgres"
    ;;
  restart)
    [ $# -eq 2 ] && [ -d "$2/data" ] || script_refuse "restart needs the folder that start printed"
    # pg_ctl starts it again with the options it was started with (postmaster.opts).
    "${runner[@]}" "$bin/pg_ctl" -D "$2/data" -l "$2/server.log" -m fast -w -t 60 restart >/dev/null
    ;;
  stop)
    [ $# -eq 2 ] && [ -d "$2/data" ] || script_refuse "stop needs the folder that start printed"
    "${runner[@]}" "$bin/pg_ctl" -D "$2/data" -m fast -w stop >/dev/null
    rm -rf "$2"
    ;;
  *) script_refuse "start, restart or stop" ;;
esac
