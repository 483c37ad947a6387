#!/usr/bin/env bash
# Runs a command in a fresh network namespace whose only addresses are loopback (needs root).
#
# usage: netns.sh COMMAND [ARGS...]
# Besides lo there is one ifb device with 127.0.0.2/32: libwebrtc gathers no ICE candidates on an
# interface flagged LOOPBACK, so with lo alone a client has no host candidate. ifb because the
# dummy driver is missing on some kernels; no IPv6 address generation, so no fe80:: candidate.
set -euo pipefail
exec unshare --net --fork bash -c '
set -e
ip link set lo up
ip link add pelloifb0 type ifb
ip link set pelloifb0 addrgenmode none
ip addr add 127.0.0.2/32 dev pelloifb0
ip link set pelloifb0 up
exec "$@"' _ "$@"
