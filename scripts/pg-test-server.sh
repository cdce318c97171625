#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, on a loopback port:
#   eval "$(scripts/pg-test-server.sh start)"   # prints the export lines
#   scripts/pg-test-server.sh stop              # stops it and removes its folder
#   scripts/pg-test-server.sh halt|resume DIR   # stops the server, keeping its
#                                               # data, and starts it again on
#                                               # the same port (outage checks)
# The cluster lives in a new temporary folder, runs as an unprivileged user
# (the caller, or "postgres"/"nobody" when the caller is root), listens on
# 127.0.0.1 only and asks every client for the password of the test user
# "desk_test". That password is made up at start and kept in a password file
# readable by the caller alone; the tests read it from there.
set -euo pipefail

bindir=${PG_BINDIR:-}
if [[ -z $bindir ]]; then
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
fi
[[ -x $bindir/initdb ]] || { echo "pg-test-server: no PostgreSQL server programs found" >&2; exit 1; }

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

owner=$(id -un)
if [[ $(id -u) -eq 0 ]]; then
  owner=postgres
  id -u postgres >/dev/null 2>&1 || owner=nobody
fi

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Durability is not what these tests look at: fsync off keeps CREATE
# DATABASE quick.
serve() {
  local dir=$1
  as_owner "$bindir/pg_ctl" -D "$dir/cluster/data" -l "$dir/cluster/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -c port=$(cat "$dir/port") -c unix_socket_directories=$dir/cluster -c fsync=off" \
    start >"$dir/pg_ctl.log" 2>&1 \
    || { cat "$dir/pg_ctl.log" "$dir/cluster/server.log" >&2; return 1; }
}

start() {
  local dir port password
  dir=$(mktemp -d "${TMPDIR:-/tmp}/desk-pg.XXXXXX")
  chmod 700 "$dir"
  port=$(free_port)
  password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  # initdb reads the superuser's password from a file; it is removed at once.
  mkdir "$dir/cluster"
  umask 077
  printf '%s\n' "$password" >"$dir/cluster/initpw"
  [[ $(id -u) -eq 0 ]] && chown -R "$owner" "$dir"
  as_owner "$bindir/initdb" -D "$dir/cluster/data" -U desk_test --pwfile="$dir/cluster/initpw" \
    --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
  rm -f "$dir/cluster/initpw"
  printf '%s\n' "$port" >"$dir/port"
  serve "$dir" || { rm -rf "$dir"; exit 1; }
  printf '127.0.0.1:*:*:desk_test:%s\n' "$password" >"$dir/pgpass"
  chmod 600 "$dir/pgpass"
  echo "export DESK_PG_TEST=127.0.0.1:$port:postgres:desk_test"
  echo "export DESK_PG_PASSFILE=$dir/pgpass"
  echo "export DESK_PG_DIR=$dir"
}

stop() {
  local dir=${1:-${DESK_PG_DIR:-}}
  [[ -n $dir && -d $dir/cluster ]] || { echo "pg-test-server: no cluster folder given" >&2; exit 1; }
  as_owner "$bindir/pg_ctl" -D "$dir/cluster/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}

cluster_dir() {
  local dir=${1:-${DESK_PG_DIR:-}}
  [[ -n $dir && -f $dir/port ]] || { echo "pg-test-server: no cluster folder given" >&2; exit 1; }
  printf '%s\n' "$dir"
}

case ${1:-} in
  start) start ;;
  stop) stop "${2:-}" ;;
  halt) dir=$(cluster_dir "${2:-}"); as_owner "$bindir/pg_ctl" -D "$dir/cluster/data" -m fast -w stop >/dev/null ;;
  resume) dir=$(cluster_dir "${2:-}"); serve "$dir" ;;
  *) echo "usage: $0 start | stop [folder] | halt [folder] | resume [folder]" >&2; exit 2 ;;
esac
