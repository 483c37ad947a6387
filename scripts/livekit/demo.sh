#!/usr/bin/env bash
# The local demo stack: a LiveKit server, the scripted agent answering in German, a developer session
# for Pello, and Pello itself against them. Run it inside the loopback-only namespace (netns.sh);
# X11 and PulseAudio still work through their sockets in the file system.
#
# usage: demo.sh SERVER_BIN AGENT_PYTHON PELLO_BIN [pello args...]
# Everything started here is stopped when Pello exits.
set -euo pipefail
server_bin=${1:?server binary} python=${2:?python} pello_bin=${3:?pello binary}
shift 3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
say() { printf '\033[1mpello demo:\033[0m %s\n' "$*" >&2; }

run=$(mktemp -d /tmp/pello-demo.XXXXXX)
chmod 700 "$run"
agent_pid=
cleanup() {
  [ -n "$agent_pid" ] && kill "$agent_pid" 2>/dev/null && wait "$agent_pid" 2>/dev/null
  "$here/stop_server.sh" "$run/server.pid"
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$here/start_server.sh" "$server_bin" "$run/server.log" "$run/server.pid"
say "LiveKit server on ws://127.0.0.1:7880 (pid $(cat "$run/server.pid"), log $run/server.log)"

# LiveKit's development key pair, as in livekit.yaml; it never leaves this machine's loopback.
export LIVEKIT_URL=ws://127.0.0.1:7880 LIVEKIT_API_KEY=devkey LIVEKIT_API_SECRET=secret
room=pello-demo
token=$("$python" "$root/tools/agent/mint_token.py" --identity pello --room "$room")
(umask 077; printf '{"url": "%s", "token": "%s"}\n' "$LIVEKIT_URL" "$token" >"$run/dev-session.json")
unset token

# The agent keeps running when its stdin ends in demo mode; it stops on SIGTERM.
"$python" "$root/tools/agent/agent.py" --demo --room "$room" --identity agent --files "$run/agent" \
  </dev/null >"$run/agent.events" 2>"$run/agent.log" &
agent_pid=$!
for _ in $(seq 1 100); do
  grep -q '"event": "ready"' "$run/agent.events" 2>/dev/null && break
  kill -0 "$agent_pid" 2>/dev/null || { say "the demo agent stopped; its log ends with:"; tail -n 20 "$run/agent.log" >&2; exit 1; }
  sleep 0.1
done
say "scripted agent in demo mode in room $room (pid $agent_pid, log $run/agent.log)"
say "developer session: $run/dev-session.json"
unset LIVEKIT_API_KEY LIVEKIT_API_SECRET

case "${DBUS_SESSION_BUS_ADDRESS:-}" in
  *unix:abstract=*) say "note: the D-Bus session bus uses an abstract socket, which this network namespace cannot reach" ;;
esac
say "starting Pello ($pello_bin)"
set +e
PELLO_DEV_SESSION=$run/dev-session.json "$pello_bin" "$@"
rc=$?
set -e
exit $rc
