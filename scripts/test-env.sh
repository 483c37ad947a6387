#!/usr/bin/env bash
# Runs a command inside a private test desktop: a network namespace with loopback only,
# Xvfb with a compositing manager, a D-Bus session with an unlocked Secret Service keyring,
# a PulseAudio server with a null sink, and a LiveKit server (PELLO_LIVEKIT_SERVER names the binary).
# Everything started here is stopped on exit.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

say() { printf '\033[1mtest-env:\033[0m %s\n' "$*" >&2; }

# Loopback-only network: WebRTC would otherwise offer every interface's address.
if [ -z "${PELLO_IN_NETNS:-}" ]; then
  if unshare --net true 2>/dev/null; then
    export PELLO_IN_NETNS=1
    # Besides lo, one more device with 127.0.0.2: WebRTC gathers no candidates on a LOOPBACK-flagged
    # interface, so clients would have none. Every address stays loopback; no fe80:: is generated.
    exec unshare --net --fork bash -c '
      set -e
      ip link set lo up
      if ip link add pelloifb0 type ifb 2>/dev/null; then
        ip link set pelloifb0 addrgenmode none
        ip addr add 127.0.0.2/32 dev pelloifb0
        ip link set pelloifb0 up
      fi
      exec "$0" "$@"' "$0" "$@"
  fi
  say "cannot create a network namespace (needs root); networked tests will be skipped"
  export PELLO_IN_NETNS=0
fi

RUN=$(mktemp -d /tmp/pello-test.XXXXXX)
chmod 700 "$RUN"
pids=()
cleanup() {
  local p
  [ -f "$RUN/livekit.pid" ] && "$HERE/livekit/stop_server.sh" "$RUN/livekit.pid"
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$RUN"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A private home so tests never touch the developer's settings, keyring or history.
export HOME=$RUN/home XDG_RUNTIME_DIR=$RUN/xdg
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER

wait_for() { # seconds, description, test command...
  local limit=$1 what=$2; shift 2
  local i
  for ((i = 0; i < limit * 20; i++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
  say "$what did not start"; exit 1
}

# X server; -displayfd picks a free display number.
exec 3>"$RUN/display"
Xvfb -displayfd 3 -screen 0 "${PELLO_TEST_SCREEN:-1512x982x24}" -nolisten tcp -noreset >"$RUN/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 10 Xvfb test -s "$RUN/display"
export DISPLAY=:$(head -n1 "$RUN/display")
wait_for 10 Xvfb xdpyinfo
xcompmgr >"$RUN/xcompmgr.log" 2>&1 &
pids+=($!)

# D-Bus session and an unlocked keyring. The password only guards this throw-away home;
# an empty one makes the daemon prompt instead of creating the login keyring.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$RUN/bus" >"$RUN/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$RUN/bus
wait_for 10 D-Bus test -S "$RUN/bus"
printf 'pello-test' | gnome-keyring-daemon --unlock --components=secrets --foreground >"$RUN/keyring.log" 2>&1 &
pids+=($!)
# Ask the bus first, not the service: a call to org.freedesktop.secrets before this daemon owns the name
# makes D-Bus start a second one without the password, and when that one wins, the first write wants a new
# keyring and waits forever on a password prompt nobody sees.
keyring_ready() {
  dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q 'boolean true' \
    && dbus-send --session --dest=org.freedesktop.secrets --print-reply /org/freedesktop/secrets \
      org.freedesktop.Secret.Service.ReadAlias string:default | grep -q 'object path "/org/freedesktop/secrets/collection/'
}
wait_for 10 "the keyring" keyring_ready

# Sound server: a null sink as speaker, and as microphone a pipe that tests can feed with
# 48 kHz mono s16le (PELLO_TEST_MIC_FIFO), listed first because Qt takes the first source as the
# default; a null source stays available as silence.
mkdir -p "$RUN/pulse"
export PELLO_TEST_MIC_FIFO=$RUN/pulse/mic.fifo
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  --load="module-native-protocol-unix socket=$RUN/pulse/native auth-anonymous=1" \
  --load="module-null-sink sink_name=pello_null" \
  --load="module-pipe-source source_name=pello_mic file=$PELLO_TEST_MIC_FIFO format=s16le rate=48000 channels=1" \
  --load="module-null-source source_name=pello_silence" \
  --load="module-always-sink" >"$RUN/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER=unix:$RUN/pulse/native
wait_for 10 PulseAudio test -S "$RUN/pulse/native"

# One LiveKit server for the whole run, on loopback inside the namespace; tests that kill a server
# start a private one of their own (tests/support/LiveKitRig.h).
if [ "$PELLO_IN_NETNS" = 1 ] && [ -n "${PELLO_LIVEKIT_SERVER:-}" ]; then
  "$HERE/livekit/start_server.sh" "$PELLO_LIVEKIT_SERVER" "$RUN/livekit.log" "$RUN/livekit.pid" 7880 \
    || { say "the LiveKit server did not start"; exit 1; }
  export PELLO_TEST_LIVEKIT_URL=ws://127.0.0.1:7880 PELLO_TEST_LIVEKIT_KEY=devkey PELLO_TEST_LIVEKIT_SECRET=secret
fi

export PELLO_TEST_ENV=1 QT_QPA_PLATFORM=xcb
set +e
"$@"
rc=$?
set -e
exit $rc
