"""Fixtures for the local backend's tests: the real server as a process over real TLS on loopback, an
SMTP sink that receives its mails, and a small HTTPS client that trusts only the set-up's CA.

Run them with `./pello test -R backend_py`, which puts them into the test desktop's loopback-only
network namespace; elsewhere they skip (exit code 77)."""
import http.client
import itertools
import json
import os
import pathlib
import re
import select
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import uuid
from dataclasses import dataclass

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BACKEND = ROOT / "tools" / "backend"
SERVER = BACKEND / "server.py"
TLS = pathlib.Path(os.environ.get("PELLO_BACKEND_TLS_DIR") or ROOT / ".cache" / "backend-tls")
sys.path.insert(0, str(BACKEND))

from smtp_sink import Sink  # noqa: E402

# LiveKit's development key pair, as in scripts/livekit/livekit.yaml.
LIVEKIT_KEY, LIVEKIT_SECRET = "devkey", "secret"
LIVEKIT_URL = os.environ.get("PELLO_TEST_LIVEKIT_URL", "ws://127.0.0.1:7880")


def pytest_configure(config):
    if os.environ.get("PELLO_IN_NETNS") != "1":
        pytest.exit("not inside the test desktop's network namespace (run ./pello test -R backend_py)", returncode=77)
    if not (TLS / "ca.pem").is_file():
        pytest.exit(f"no backend certificates in {TLS} (./pello setup makes them)", returncode=1)


@dataclass
class Response:
    status: int
    headers: http.client.HTTPMessage
    data: bytes

    @property
    def json(self):
        return json.loads(self.data) if self.data else None

    @property
    def error(self):
        body = self.json
        return body.get("error") if isinstance(body, dict) else None


def tls_context() -> ssl.SSLContext:
    return ssl.create_default_context(cafile=str(TLS / "ca.pem"))


class Client:
    """One connection per request, so a dropped or hung answer cannot disturb the next one."""

    def __init__(self, port: int, host: str = "127.0.0.1") -> None:
        self.port, self.host = port, host
        self.context = tls_context()

    def request(self, method: str, path: str, body=None, *, token: str | None = None, raw: bytes | None = None,
                headers: dict | None = None, timeout: float = 15) -> Response:
        conn = http.client.HTTPSConnection(self.host, self.port, context=self.context, timeout=timeout)
        try:
            h = dict(headers or {})
            if token is not None:
                h["Authorization"] = f"Bearer {token}"
            data = raw
            if body is not None:
                data = json.dumps(body).encode()
                h.setdefault("Content-Type", "application/json")
            conn.request(method, path, body=data, headers=h)
            r = conn.getresponse()
            return Response(r.status, r.headers, r.read())
        finally:
            conn.close()

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post(self, path, body=None, **kw):
        return self.request("POST", path, body, **kw)


class Backend:
    """tools/backend/server.py as a process, started the way a test rig starts it."""

    def __init__(self, *args: str, env: dict | None = None) -> None:
        self.dir = tempfile.TemporaryDirectory(prefix="pello-backend-test-")
        self.db = pathlib.Path(self.dir.name) / "backend.sqlite3"
        self.log_path = pathlib.Path(self.dir.name) / "server.log"
        self.args = args
        self.env = dict(os.environ, **(env or {}))
        self.process = None
        self.port = 0

    def start(self, timeout: float = 20) -> "Backend":
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen(
                [sys.executable, str(SERVER), "--db", str(self.db), "--cert", str(TLS / "server.pem"),
                 "--key", str(TLS / "server.key"), "--host", "127.0.0.1", "--port", "0", *self.args],
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log, env=self.env)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.1)
            if ready:
                line = self.process.stdout.readline()
                if not line:
                    break
                event = json.loads(line)
                assert event["event"] == "ready" and event["url"] == f"https://127.0.0.1:{event['port']}"
                self.port = event["port"]
                return self
            if self.process.poll() is not None:
                break
        self.stop()
        raise RuntimeError(f"the backend did not start:\n{self.log()}")

    def stop(self) -> None:
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def log(self) -> str:
        return self.log_path.read_text(errors="replace")

    def client(self, host: str = "127.0.0.1") -> Client:
        return Client(self.port, host)


_emails = itertools.count(1)


def new_email() -> str:
    return f"user{next(_emails)}-{uuid.uuid4().hex[:8]}@example.com"


CODE = re.compile(r"\b(\d{6})\b")


class Accounts:
    """Signs in through the real e-mail code flow, reading the code from the mail that arrived."""

    def __init__(self, client: Client, sink: Sink) -> None:
        self.client, self.sink = client, sink

    def request_code(self, email: str) -> str:
        before = len(self.sink.mails_to(email))
        r = self.client.post("/api/pello/auth/email/start", {"email": email})
        assert r.status == 204, r.data
        mails = self.sink.wait_count(email, before + 1)
        assert len(mails) == before + 1, "no mail arrived"
        return CODE.search(mails[-1].body).group(1)

    def sign_in(self, email: str | None = None, plan: str | None = None) -> tuple[str, str]:
        """(token, e-mail address) of a freshly signed-in account."""
        email = email or new_email()
        code = self.request_code(email)
        r = self.client.post("/api/pello/auth/email/verify", {"email": email, "code": code, "deviceName": "Testrechner"})
        assert r.status == 200, r.data
        if plan is not None:
            assert self.client.post("/__test__/plan", {"email": email, "plan": plan}).status == 204
        return r.json["token"], email

    def user_id(self, token: str) -> str:
        return self.client.get("/api/pello/me", token=token).json["account"]["id"]


@pytest.fixture(scope="session")
def sink():
    s = Sink()
    s.start()
    yield s
    s.stop()


@pytest.fixture(scope="session")
def backend(sink):
    """The full server: SMTP, LiveKit (the shared test server's address and key pair), the fault switch."""
    b = Backend("--smtp", f"127.0.0.1:{sink.port}", "--test-faults", "--livekit-url", LIVEKIT_URL,
                "--livekit-key", LIVEKIT_KEY, env={"LIVEKIT_API_SECRET": LIVEKIT_SECRET}).start()
    yield b
    b.stop()


@pytest.fixture(scope="session")
def client(backend) -> Client:
    return backend.client()


@pytest.fixture(scope="session")
def accounts(client, sink) -> Accounts:
    return Accounts(client, sink)


@pytest.fixture
def faults(client):
    yield client
    client.request("DELETE", "/__test__/faults")


def server_now(client: Client) -> float:
    """The backend's clock (tests may have moved it forward)."""
    from app import parse_iso
    return parse_iso(client.post("/__test__/clock", {"advance_s": 0}).json["now"])
