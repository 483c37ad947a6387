#!/usr/bin/env bash
# The local demo stack, run by the user who started it on this machine's loopback: a LiveKit server bound
# to 127.0.0.1 that offers only loopback candidates and asks no STUN server for an outside address, the
# local backend (sign-in codes are printed here), the scripted agent answering in German, and Pello against
# them. The user's own D-Bus session, keyring and sound server are used as they are.
#
# usage: demo.sh SERVER_BIN PYTHON BACKEND_TLS_DIR PELLO_BIN [pello args...]
# Taken ports make it pick others. Everything started here is stopped when Pello exits or on Ctrl+C.
set -euo pipefail
server_bin=${1:?server binary} python=${2:?python} tls=${3:?backend certificate folder} pello_bin=${4:?pello binary}
shift 4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
say() { printf '\033[1mpello demo:\033[0m %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

for f in "$server_bin" "$python" "$pello_bin"; do [ -x "$f" ] || die "not found or not executable: $f"; done
[ -s "$tls/server.pem" ] && [ -s "$tls/server.key" ] && [ -s "$tls/ca.pem" ] \
  || die "the local backend's certificates are missing in $tls (./pello setup makes them)"
command -v ss >/dev/null 2>&1 || die "missing prerequisite: ss (Debian package iproute2)"

run=$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/pello-demo.XXXXXX")
chmod 700 "$run"
pids=()
cleanup() {
  trap - EXIT INT TERM
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  "$here/stop_server.sh" "$run/server.pid"
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A port is taken when anything listens on it, on any address (TCP) or is bound to it (UDP).
port_free() {
  [ -z "$(ss -Htln "sport = :$1")" ] && [ -z "$(ss -Huln "sport = :$1")" ]
}
# The server takes three ports in a row: signalling, ICE over TCP (left out here), ICE over UDP.
lk_port=
for base in $(seq 7880 10 7980); do
  if port_free "$base" && port_free $((base + 1)) && port_free $((base + 2)); then lk_port=$base; break; fi
done
[ -n "$lk_port" ] || die "ports 7880 to 7982 are all taken; stop what uses them (ss -ltnup shows it) and try again"
[ "$lk_port" = 7880 ] || say "port 7880 is taken; the LiveKit server uses $lk_port to $((lk_port + 2))"

"$here/start_server.sh" "$server_bin" "$run/server.log" "$run/server.pid" "$lk_port" off \
  || die "the LiveKit server did not start (log above)"
say "LiveKit server on ws://127.0.0.1:$lk_port (pid $(cat "$run/server.pid"))"

# LiveKit's development key pair, as in livekit.yaml; it never leaves this machine's loopback.
export LIVEKIT_URL=ws://127.0.0.1:$lk_port LIVEKIT_API_KEY=devkey LIVEKIT_API_SECRET=secret

# The local backend: new accounts get Pro, the scripted agent joins each signed-in user's room. Its
# database stays between runs, so a sign-in does too. Sign-in codes go to this terminal (stderr).
data=${XDG_DATA_HOME:-$HOME/.local/share}/pello-demo
mkdir -p "$data"
mkfifo "$run/backend.out"
"$python" "$root/tools/backend/server.py" --db "$data/backend.sqlite3" --cert "$tls/server.pem" \
  --key "$tls/server.key" --host 127.0.0.1 --port 0 --demo --spawn-agent --log-level warning \
  </dev/null >"$run/backend.out" &
pids+=($!)
backend_port=
exec 4<"$run/backend.out"
if read -r -t 20 ready <&4; then
  backend_port=$(printf '%s' "$ready" | sed -n 's/.*"port": *\([0-9]*\).*/\1/p')
fi
[ -n "$backend_port" ] || die "the local backend did not start (its messages are above)"
# Keep draining its standard output so it never blocks on a full pipe.
cat <&4 >/dev/null &
pids+=($!)
exec 4<&-
say "local backend on https://127.0.0.1:$backend_port (account data in $data)"

# Until someone signs in, Pello talks to the agent of a demo room through a developer session.
room=pello-demo
token=$("$python" "$root/tools/agent/mint_token.py" --identity pello --room "$room")
(umask 077; printf '{"url": "%s", "token": "%s"}\n' "$LIVEKIT_URL" "$token" >"$run/dev-session.json")
unset token
# The agent keeps running when its stdin ends in demo mode; it stops on SIGTERM.
"$python" "$root/tools/agent/agent.py" --demo --room "$room" --identity agent --files "$run/agent" \
  </dev/null >"$run/agent.events" 2>"$run/agent.log" &
agent_pid=$!
pids+=("$agent_pid")
for _ in $(seq 1 150); do
  grep -q '"event": "ready"' "$run/agent.events" 2>/dev/null && break
  kill -0 "$agent_pid" 2>/dev/null || { say "the demo agent stopped; its log ends with:"; tail -n 20 "$run/agent.log" >&2; exit 1; }
  sleep 0.1
done
grep -q '"event": "ready"' "$run/agent.events" || die "the demo agent did not join its room within 15 s"
say "scripted agent in demo mode in room $room"
unset LIVEKIT_API_KEY LIVEKIT_API_SECRET

say "starting Pello ($pello_bin); hold Strg+Alt and talk. Sign in with any e-mail address: the code appears here."
say "Ctrl+C here or quitting Pello stops the demo."
# In the background, so a signal to this script is handled at once (the trap ends Pello like the rest).
PELLO_DEV_SESSION=$run/dev-session.json PELLO_API_BASE=https://127.0.0.1:$backend_port PELLO_API_CA=$tls/ca.pem \
  "$pello_bin" "$@" &
pello_pid=$!
pids=("$pello_pid" "${pids[@]}")
set +e
wait "$pello_pid"
rc=$?
set -e
exit $rc
