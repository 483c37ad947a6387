#!/usr/bin/env bash
# Runs a command inside a private test desktop: a network namespace with loopback only,
# Xvfb with a compositing manager, a D-Bus session with an unlocked Secret Service keyring,
# a PulseAudio server with a null sink, and a LiveKit server (PELLO_LIVEKIT_SERVER names the binary).
# Everything started here is stopped on exit.
#
# PELLO_TEST_WM picks the desktop's flavour: unset, the bare X server with xcompmgr; "openbox", Openbox
# with a tint2 panel across the top and xcompmgr; "xfwm4", Xfce's window manager with xfce4-panel across
# the top and xcompmgr. Inside a running test desktop (PELLO_TEST_ENV=1) a flavour starts only a
# second X server of that flavour for the command; network, bus, keyring and sound stay the outer ones.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

say() { printf '\033[1mtest-env:\033[0m %s\n' "$*" >&2; }

NESTED=
if [ "${PELLO_TEST_ENV:-}" = 1 ]; then
  [ -n "${PELLO_TEST_WM:-}" ] || { say "already inside a test desktop; PELLO_TEST_WM names the flavour to add"; exit 2; }
  NESTED=1
fi

# Loopback-only network: WebRTC would otherwise offer every interface's address. Without root, a user
# namespace of its own makes the network namespace possible.
if [ -z "${PELLO_IN_NETNS:-}" ] && [ -z "$NESTED" ]; then
  userns=()
  if ! unshare --net true 2>/dev/null && unshare --user --map-root-user --net true 2>/dev/null; then
    userns=(--user --map-root-user)
    # Root in there only by name: tests that need the real one (making a user, installing a package) skip.
    export PELLO_TEST_USERNS=1
  fi
  if [ "$(id -u)" = 0 ] || [ ${#userns[@]} -gt 0 ]; then
    export PELLO_IN_NETNS=1
    # Besides lo, one more device with 127.0.0.2: WebRTC gathers no candidates on a LOOPBACK-flagged
    # interface, so clients would have none. Every address stays loopback; no fe80:: is generated.
    exec unshare "${userns[@]}" --net --fork bash -c '
      set -e
      ip link set lo up
      if ip link add pelloifb0 type ifb 2>/dev/null; then
        ip link set pelloifb0 addrgenmode none
        ip addr add 127.0.0.2/32 dev pelloifb0
        ip link set pelloifb0 up
      fi
      exec "$0" "$@"' "$0" "$@"
  fi
  say "cannot create a network namespace (needs root or user namespaces); networked tests will be skipped"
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

wait_for() { # seconds, description, test command...
  local limit=$1 what=$2; shift 2
  local i
  for ((i = 0; i < limit * 20; i++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
  say "$what did not start"; exit 1
}

# The window manager owns its check window, and the panel has reserved its strip at the top.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
panel_reserved() { xprop -root _NET_WORKAREA | awk -F'[=,]' '{ exit !($3 + 0 > 0) }'; }

openbox_desktop() {
  openbox --sm-disable >"$RUN/wm.log" 2>&1 &
  pids+=($!)
  wait_for 10 openbox wm_running
  cat >"$RUN/tint2rc" <<'TINT2'
panel_items = TC
panel_position = top center horizontal
panel_size = 100% 30
panel_layer = top
panel_dock = 0
strut_policy = follow_size
wm_menu = 0
rounded = 0
border_width = 0
background_color = #202024 100
panel_background_id = 1
taskbar_mode = single_desktop
task_text = 1
time1_format = %H:%M
TINT2
  tint2 -c "$RUN/tint2rc" >"$RUN/panel.log" 2>&1 &
  pids+=($!)
  wait_for 10 "the tint2 panel" panel_reserved
  xcompmgr >"$RUN/xcompmgr.log" 2>&1 &
  pids+=($!)
}

xfwm4_desktop() {
  # The panel's layout, so it starts without asking: one panel across the top with a task list and a clock.
  local channel=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
  mkdir -p "$channel"
  cat >"$channel/xfce4-panel.xml" <<'XFCE'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="clock"/>
  </property>
</channel>
XFCE
  # Its own compositor draws into the composite overlay window, which a read of the root window (how the
  # tests look at the screen) does not see; xcompmgr draws the same translucency where they can read it.
  xfwm4 --compositor=off --sm-client-disable >"$RUN/wm.log" 2>&1 &
  pids+=($!)
  wait_for 10 xfwm4 wm_running
  xcompmgr >"$RUN/xcompmgr.log" 2>&1 &
  pids+=($!)
  xfce4-panel --disable-wm-check >"$RUN/panel.log" 2>&1 &
  pids+=($!)
  wait_for 20 "the Xfce panel" panel_reserved
}

# X server; -displayfd picks a free display number. Then the flavour's window manager, panel and compositor.
start_desktop() {
  exec 3>"$RUN/display"
  Xvfb -displayfd 3 -screen 0 "${PELLO_TEST_SCREEN:-1512x982x24}" -nolisten tcp -noreset >"$RUN/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  wait_for 10 Xvfb test -s "$RUN/display"
  export DISPLAY=:$(head -n1 "$RUN/display")
  wait_for 10 Xvfb xdpyinfo
  case "${PELLO_TEST_WM:-}" in
    "" | none)
      xcompmgr >"$RUN/xcompmgr.log" 2>&1 &
      pids+=($!)
      ;;
    openbox) openbox_desktop ;;
    xfwm4) xfwm4_desktop ;;
    *) say "unknown PELLO_TEST_WM=$PELLO_TEST_WM (openbox or xfwm4)"; exit 2 ;;
  esac
}

if [ -n "$NESTED" ]; then
  start_desktop
  set +e
  "$@"
  rc=$?
  set -e
  exit $rc
fi

# A private home so tests never touch the developer's settings, keyring or history.
export HOME=$RUN/home XDG_RUNTIME_DIR=$RUN/xdg
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER

# D-Bus session and an unlocked keyring (first: Xfce's settings daemon is started through the bus). The password only guards this throw-away home;
# an empty one makes the daemon prompt instead of creating the login keyring.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$RUN/bus" >"$RUN/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$RUN/bus
wait_for 10 D-Bus test -S "$RUN/bus"
printf 'pello-test' | gnome-keyring-daemon --unlock --components=secrets --foreground >"$RUN/keyring.log" 2>&1 &
pids+=($!)
# Ready once the daemon owns its name and the login keyring is the default collection. Ask the bus
# first, not the service: a call to org.freedesktop.secrets before this daemon owns the name makes D-Bus
# start a second one without the password, and when that one wins, the first write wants a new keyring and
# waits forever on a password prompt nobody sees.
keyring_ready() {
  dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q 'boolean true' \
    && dbus-send --session --dest=org.freedesktop.secrets --print-reply /org/freedesktop/secrets \
      org.freedesktop.Secret.Service.ReadAlias string:default | grep -q 'collection/login'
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

start_desktop
# Services the bus starts from now on find the X server.
dbus-update-activation-environment DISPLAY >/dev/null 2>&1 || true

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
