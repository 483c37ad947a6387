#!/usr/bin/env bash
# LiveKit's client library (liblivekit_ffi.so) from the Python SDK's wheel, and C++ for its protobuf
# schema generated with the local protoc, so the code always matches the libprotobuf headers we
# compile against.
#
# usage: fetch_ffi.sh CACHE_DIR      (PYTHON: an interpreter with pip; PROTOC: protoc)
# Prints the output folder CACHE_DIR/livekit-<version>, holding lib/ and gen/. A stamp records the
# version, the wheel's hash and protoc's version: a rerun with the same inputs needs no network.
set -euo pipefail

LIVEKIT_VERSION=1.2.1
LIVEKIT_WHEEL=livekit-${LIVEKIT_VERSION}-py3-none-manylinux_2_28_x86_64.whl
LIVEKIT_WHEEL_SHA256=c9a0269cc23a889e20f716405a59fbae375a0248ea3d2d043da103cfb0b71711

cache=${1:?usage: fetch_ffi.sh CACHE_DIR}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PROTOC=${PROTOC:-protoc}
PYTHON=${PYTHON:-python3}

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
dest=$cache/livekit-$LIVEKIT_VERSION
protoc_version=$("$PROTOC" --version)
stamp="version=$LIVEKIT_VERSION sha256=$LIVEKIT_WHEEL_SHA256 protoc=$protoc_version"

if [[ -f $dest/.stamp && $(cat "$dest/.stamp") == "$stamp" ]]; then
    echo "$dest"
    exit 0
fi

tmp=$(mktemp -d "$cache/.tmp.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

wheel=$cache/$LIVEKIT_WHEEL
if [[ ! -f $wheel ]] || ! echo "$LIVEKIT_WHEEL_SHA256  $wheel" | sha256sum -c --quiet - 2>/dev/null; then
    # The hash pin makes pip refuse anything but the exact wheel the code is generated from.
    echo "livekit==$LIVEKIT_VERSION --hash=sha256:$LIVEKIT_WHEEL_SHA256" > "$tmp/requirements.txt"
    "$PYTHON" -m pip download --quiet --disable-pip-version-check --no-deps --only-binary=:all: \
        --platform manylinux_2_28_x86_64 --python-version 3.11 \
        --require-hashes -r "$tmp/requirements.txt" -d "$cache" >&2
fi

"$PYTHON" - "$wheel" "$tmp/x" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for n in z.namelist():
        if n.startswith("livekit/rtc/_proto/") or n in (
                "livekit/rtc/resources/liblivekit_ffi.so",
                "livekit/rtc/resources/livekit_ffi.h",
                "livekit/rtc/resources/LICENSE.md"):
            z.extract(n, sys.argv[2])
PY

res=$tmp/x/livekit/rtc/resources
mkdir -p "$tmp/out/lib" "$tmp/out/gen"
cp "$res/liblivekit_ffi.so" "$res/LICENSE.md" "$tmp/out/lib/"
[[ -f $res/livekit_ffi.h ]] && cp "$res/livekit_ffi.h" "$tmp/out/lib/"
"$PYTHON" "$here/gen_descriptors.py" "$tmp/x/livekit/rtc/_proto" "$tmp/out/gen/livekit_ffi.desc" \
    --list "$tmp/out/gen/protos.txt"
mapfile -t protos < "$tmp/out/gen/protos.txt"
"$PROTOC" --descriptor_set_in="$tmp/out/gen/livekit_ffi.desc" --cpp_out="$tmp/out/gen" "${protos[@]}"

rm -rf "$dest"
mv "$tmp/out" "$dest"
echo "$stamp" > "$dest/.stamp"
echo "$dest"
