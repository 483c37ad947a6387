#!/usr/bin/env bash
# Starts livekit-server in the background and waits until its signalling port answers.
# The configuration binds it to 127.0.0.1 and offers loopback candidates only (livekit.yaml).
#
# usage: start_server.sh SERVER_BIN LOGFILE PIDFILE [PORT [ICE_TCP]]
# PORT (default 7880) moves the whole instance: signalling PORT, ICE/TCP PORT+1, ICE/UDP PORT+2.
# ICE_TCP "off" leaves ICE over TCP out: its listener takes every address of the machine, not only
# loopback, so the demo on a user's own network goes without it (UDP on loopback always works).
# Stop it with stop_server.sh PIDFILE.
set -euo pipefail
bin=${1:?server binary} log=${2:?log file} pidfile=${3:?pid file} port=${4:-7880} ice_tcp=${5:-on}
conf=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/livekit.yaml
tcp_port=$((port + 1))
[ "$ice_tcp" = off ] && tcp_port=0

"$bin" --config "$conf" --port "$port" --rtc.tcp_port "$tcp_port" --udp-port $((port + 2)) \
    >"$log" 2>&1 </dev/null &
pid=$!
echo "$pid" >"$pidfile"

for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "livekit-server exited during startup; its log ends with:" >&2
        tail -n 30 "$log" >&2
        exit 1
    fi
    if (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; then
        # Another program on the port answers too: only a server still running after that is ours.
        sleep 0.2
        if kill -0 "$pid" 2>/dev/null; then
            exit 0
        fi
        echo "livekit-server exited during startup; its log ends with:" >&2
        tail -n 30 "$log" >&2
        exit 1
    fi
    sleep 0.1
done
echo "livekit-server did not open port $port within 10 s" >&2
kill -9 "$pid" 2>/dev/null || true
exit 1
