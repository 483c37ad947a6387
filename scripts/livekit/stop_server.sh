#!/usr/bin/env bash
# Stops the livekit-server that start_server.sh started: SIGTERM, then SIGKILL after 5 s.
# A SIGTERM that lands while the server is still starting up can leave it hanging in its graceful
# shutdown for good, and the caller cannot `wait` for it since it is not the caller's child.
#
# usage: stop_server.sh PIDFILE
set -uo pipefail
pidfile=${1:?pid file}
[[ -f $pidfile ]] || exit 0
pid=$(cat "$pidfile")
kill "$pid" 2>/dev/null || { rm -f "$pidfile"; exit 0; }
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$pidfile"; exit 0; }
    sleep 0.1
done
echo "livekit-server $pid ignored SIGTERM for 5 s; killing it" >&2
kill -9 "$pid" 2>/dev/null
for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
rm -f "$pidfile"
