"""Room credentials, usage metered from LiveKit's signed webhooks, and the quota answer."""
import base64
import hashlib
import json
import os
import pathlib
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import uuid

import pytest
from livekit import api

from conftest import LIVEKIT_KEY, LIVEKIT_SECRET, LIVEKIT_URL, ROOT, TLS, Backend, server_now


def test_room_token_is_minted_for_the_users_own_room(client, accounts):
    token, email = accounts.sign_in()
    user_id = accounts.user_id(token)
    r = client.post("/api/pello/livekit", token=token)
    assert r.status == 200
    assert r.json["url"] == LIVEKIT_URL
    claims = api.TokenVerifier(LIVEKIT_KEY, LIVEKIT_SECRET).verify(r.json["token"])
    assert claims.identity == f"user-{user_id}" and claims.name == email and claims.kind == "standard"
    grant = claims.video
    assert (grant.room, grant.room_join, grant.can_publish, grant.can_subscribe, grant.can_publish_data) == \
        (f"pello-{user_id}", True, True, True, True)
    with pytest.raises(Exception):
        api.TokenVerifier(LIVEKIT_KEY, "another-secret").verify(r.json["token"])
    other, _ = accounts.sign_in()
    other_room = api.TokenVerifier(LIVEKIT_KEY, LIVEKIT_SECRET).verify(
        client.post("/api/pello/livekit", token=other).json["token"]).video.room
    assert other_room != grant.room


def webhook(client, event: dict, *, secret: str = LIVEKIT_SECRET, signed_body: str | None = None,
            auth: str | None = ""):
    """Sends `event` as LiveKit does: the body's SHA-256 inside a JWT signed with the API secret."""
    body = json.dumps(event)
    if auth == "":
        digest = base64.b64encode(hashlib.sha256((signed_body or body).encode()).digest()).decode()
        auth = api.AccessToken(LIVEKIT_KEY, secret).with_sha256(digest).to_jwt()
    headers = {"Content-Type": "application/webhook+json"}
    if auth is not None:
        headers["Authorization"] = auth
    return client.request("POST", "/livekit/webhook", raw=body.encode(), headers=headers)


def stay(user_id: str, event: str, at: float, joined: float, sid: str = "PA_one", identity: str | None = None):
    return {"event": event, "id": f"EV_{uuid.uuid4().hex[:12]}", "createdAt": str(int(at)),
            "room": {"name": f"pello-{user_id}"},
            "participant": {"sid": sid, "identity": identity or f"user-{user_id}", "joinedAt": str(int(joined))}}


def talk_seconds(client, token) -> int:
    return client.get("/api/pello/me", token=token).json["usage"]["talkSeconds"]


def test_signed_webhooks_meter_talk_time(client, accounts):
    token, _ = accounts.sign_in()
    user = accounts.user_id(token)
    now = server_now(client)
    joined = stay(user, "participant_joined", now - 90, now - 90)
    assert webhook(client, joined).status == 200
    # While the user is in the room the time runs.
    assert 89 <= talk_seconds(client, token) <= 100
    left = stay(user, "participant_left", now, now - 90)
    assert webhook(client, left).status == 200
    assert webhook(client, left).status == 200  # LiveKit retries; an event counts once
    # The agent's own stay and strangers are not metered.
    assert webhook(client, stay(user, "participant_left", now, now - 500, sid="PA_agent", identity="agent")).status == 200
    assert webhook(client, stay("nobody", "participant_left", now, now - 500, sid="PA_x")).status == 200
    assert talk_seconds(client, token) == 90
    # A left event whose join went missing still counts from the participant's join time.
    assert webhook(client, stay(user, "participant_left", now, now - 30, sid="PA_two")).status == 200
    assert talk_seconds(client, token) == 120


@pytest.mark.parametrize("how", ["unsigned", "other secret", "other body", "garbage"])
def test_unsigned_webhooks_are_refused(client, accounts, how):
    token, _ = accounts.sign_in()
    user = accounts.user_id(token)
    now = server_now(client)
    event = stay(user, "participant_left", now, now - 600)
    kwargs = {"unsigned": {"auth": None}, "other secret": {"secret": "not-the-secret"},
              "other body": {"signed_body": "{}"}, "garbage": {"auth": "Bearer x.y.z"}}[how]
    r = webhook(client, event, **kwargs)
    assert (r.status, r.error) == (401, "invalid_signature")
    assert talk_seconds(client, token) == 0


@pytest.mark.parametrize("used, status", [(1799, 200), (1800, 402)])
def test_used_up_plan_gets_limit_reached(client, accounts, used, status):
    token, _ = accounts.sign_in()  # the free plan: 30 talk minutes
    user = accounts.user_id(token)
    now = server_now(client)
    webhook(client, stay(user, "participant_left", now, now - used))
    r = client.post("/api/pello/livekit", token=token)
    assert r.status == status
    if status == 402:
        # Exactly the machine code and no readable message, which Pello would show instead.
        assert r.json == {"error": "limit_reached"}
    # A bigger plan goes on.
    email = client.get("/api/pello/me", token=token).json["account"]["email"]
    client.post("/__test__/plan", {"email": email, "plan": "pro"})
    assert client.post("/api/pello/livekit", token=token).status == 200


# ---- against a real LiveKit server ----------------------------------------------------------------

def free_base_port() -> int:
    """A port P with P and P+1 free for TCP and P+2 for UDP (the server's signalling, ICE/TCP, ICE/UDP)."""
    for _ in range(50):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            base = s.getsockname()[1]
        if base > 65000:
            continue
        try:
            socks = [socket.socket(), socket.socket(), socket.socket(type=socket.SOCK_DGRAM)]
            for i, sock in enumerate(socks):
                sock.bind(("127.0.0.1", base + i))
            return base
        except OSError:
            continue
        finally:
            for sock in socks:
                sock.close()
    raise RuntimeError("no free ports")


def wait_until(check, timeout: float, interval: float = 0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(interval)
    return check()


class Participant:
    """tools/agent/agent.py joining with a given token: a stand-in for Pello in the room."""

    def __init__(self, url: str, token: str) -> None:
        env = dict(os.environ, LIVEKIT_URL=url, LIVEKIT_TOKEN=token)
        self.process = subprocess.Popen([sys.executable, str(ROOT / "tools" / "agent" / "agent.py")],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        env=env)

    def event(self, name: str, timeout: float = 20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.2)
            if ready:
                line = self.process.stdout.readline()
                if not line:
                    return None
                event = json.loads(line)
                if event["event"] == name:
                    return event
        return None

    def quit(self) -> None:
        try:
            self.process.stdin.write(b'{"cmd": "quit"}\n')
            self.process.stdin.flush()
            self.process.wait(10)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


@pytest.fixture
def live_stack(accounts):
    binary = os.environ.get("PELLO_LIVEKIT_SERVER") or str(ROOT / ".cache" / "bin" / "livekit-server")
    if not shutil.which(binary):
        pytest.skip(f"no livekit-server at {binary}")
    port = free_base_port()
    url = f"ws://127.0.0.1:{port}"
    backend = Backend("--livekit-url", url, "--livekit-key", LIVEKIT_KEY, "--spawn-agent", "--test-faults",
                      "--smtp", f"127.0.0.1:{accounts.sink.port}", env={"LIVEKIT_API_SECRET": LIVEKIT_SECRET}).start()
    work = tempfile.TemporaryDirectory(prefix="pello-livekit-webhooks-")
    config = pathlib.Path(work.name) / "livekit.yaml"
    config.write_text((ROOT / "scripts" / "livekit" / "livekit.yaml").read_text() +
                      f"webhook:\n  api_key: {LIVEKIT_KEY}\n  urls:\n"
                      f"    - https://127.0.0.1:{backend.port}/livekit/webhook\n")
    log = open(pathlib.Path(work.name) / "server.log", "wb")
    # The server's HTTP client trusts our CA through Go's SSL_CERT_FILE.
    server = subprocess.Popen([binary, "--config", str(config), "--port", str(port), "--rtc.tcp_port", str(port + 1),
                               "--udp-port", str(port + 2)], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                              env=dict(os.environ, SSL_CERT_FILE=str(TLS / "ca.pem")))

    def answers():
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return True
        except OSError:
            return False
    try:
        assert wait_until(answers, 10, 0.05), "livekit-server did not start"
        yield backend, url
    finally:
        backend.stop()
        server.terminate()
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        log.close()
        work.cleanup()


def test_real_server_webhooks_and_the_demo_agent(live_stack, accounts):
    backend, url = live_stack
    client = backend.client()
    live = type(accounts)(client, accounts.sink)
    token, _ = live.sign_in()
    r = client.post("/api/pello/livekit", token=token)
    assert r.status == 200 and r.json["url"] == url

    user = Participant(url, r.json["token"])
    try:
        ready = user.event("ready")
        assert ready is not None, "the room token was refused"
        # The backend put the demo agent into the user's room before answering.
        assert {"identity": "agent", "kind": "agent"}.items() <= \
            next(p for p in ready["participants"] if p["identity"] == "agent").items()
        # participant_joined arrived: the stay is counted while it lasts.
        assert wait_until(lambda: talk_seconds(client, token) >= 1, 20), backend.log()[-3000:]
    finally:
        user.quit()

    # participant_left arrived: the time stops.
    def settled():
        first = talk_seconds(client, token)
        time.sleep(1.2)
        return first == talk_seconds(client, token)
    assert wait_until(settled, 20, 0)
    # Asking again reuses the agent that is still in the room.
    assert client.post("/api/pello/livekit", token=token).status == 200
    assert backend.log().count("demo agent joined room") == 1
