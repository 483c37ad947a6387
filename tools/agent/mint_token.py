#!/usr/bin/env python3
"""Mints a LiveKit access token (for the local demo and the scripted agent). Participants may set
their own attributes (an agent publishes "lk.agent.state" that way).

usage: mint_token.py --identity ID --room ROOM [--kind standard|agent] [--ttl-s N]
Key and secret come from LIVEKIT_API_KEY / LIVEKIT_API_SECRET, never from the command line, so they
do not show in process listings. The token goes to stdout and nowhere else.
"""
import argparse
import datetime
import os
import sys
import warnings

from livekit import api

try:
    # LiveKit's development secret is shorter than PyJWT likes; it would warn on every token.
    from jwt.warnings import InsecureKeyLengthWarning
    warnings.filterwarnings("ignore", category=InsecureKeyLengthWarning)
except ImportError:
    pass


def mint(key: str, secret: str, identity: str, room: str, kind: str = "standard",
         ttl_s: int = 6 * 3600) -> str:
    return (api.AccessToken(key, secret)
            .with_identity(identity)
            .with_name(identity)
            .with_kind(kind)
            .with_ttl(datetime.timedelta(seconds=ttl_s))
            .with_grants(api.VideoGrants(room_join=True, room=room, can_publish=True,
                                         can_subscribe=True, can_publish_data=True,
                                         can_update_own_metadata=True))
            .to_jwt())


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--identity", required=True)
    ap.add_argument("--room", required=True)
    ap.add_argument("--kind", default="standard", choices=["standard", "agent"])
    ap.add_argument("--ttl-s", type=int, default=6 * 3600)
    a = ap.parse_args()
    key, secret = os.environ.get("LIVEKIT_API_KEY"), os.environ.get("LIVEKIT_API_SECRET")
    if not key or not secret:
        print("LIVEKIT_API_KEY and LIVEKIT_API_SECRET must be set", file=sys.stderr)
        return 2
    print(mint(key, secret, a.identity, a.room, a.kind, a.ttl_s))
    return 0


if __name__ == "__main__":
    sys.exit(main())
