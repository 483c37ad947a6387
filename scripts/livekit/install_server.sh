#!/usr/bin/env bash
# Builds the pinned livekit-server from the Go module proxy into DEST_DIR/livekit-server.
#
# usage: install_server.sh DEST_DIR
# Does nothing when the binary there already reports the pinned version. Needs the module proxy,
# so it runs before and outside any test namespace.
#
# Pinned to v1.13.5: from v1.13.6 on, go.mod replaces pion's webrtc, ice and dtls with LiveKit's
# forks, so `go install` refuses those tags, and the proxy answers 403 for the fork versions when
# building from the module source instead. v1.13.5 is the newest tag that builds.
set -euo pipefail

LIVEKIT_SERVER_VERSION=v1.13.5

dest=${1:?usage: install_server.sh DEST_DIR}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
bin=$dest/livekit-server

if [[ -x $bin ]] && [[ $("$bin" --version 2>/dev/null) == "livekit-server version ${LIVEKIT_SERVER_VERSION#v}" ]]; then
    echo "$bin"
    exit 0
fi

if ! command -v go >/dev/null 2>&1; then
    echo "missing prerequisite: go, to build livekit-server (Go 1.21 or newer from https://go.dev/dl/;" \
         "Debian 12's golang package is too old)" >&2
    exit 1
fi
echo "building livekit-server $LIVEKIT_SERVER_VERSION with go install (about two minutes the first time)" >&2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
GOBIN=$tmp GOFLAGS=-mod=mod go install \
    "github.com/livekit/livekit-server/cmd/server@$LIVEKIT_SERVER_VERSION" >&2
# go install names the binary after its package folder.
mv "$tmp/server" "$bin"
echo "$bin"
