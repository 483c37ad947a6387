"""Sign-in by e-mail code, sessions, the account answer, and what the server refuses."""
import glob
import http.client
import ssl
import subprocess
import sys

import pytest

from conftest import CODE, SERVER, Accounts, Backend, new_email


def test_tls_is_checked_against_the_setups_ca(backend):
    for host in ("127.0.0.1", "localhost"):
        assert backend.client(host).get("/healthz").status == 200
    # A client that trusts only the system's authorities refuses the certificate.
    conn = http.client.HTTPSConnection("127.0.0.1", backend.port, context=ssl.create_default_context(), timeout=5)
    with pytest.raises(ssl.SSLCertVerificationError):
        conn.request("GET", "/healthz")
    conn.close()


def test_email_code_sign_in_end_to_end(backend, client, sink, accounts):
    email = new_email()
    r = client.post("/api/pello/auth/email/start", {"email": "  " + email.upper() + " "})
    assert r.status == 204
    mail = sink.wait_count(email, 1)[0]
    assert mail.to == [email]
    code = CODE.search(mail.body).group(1)
    assert code in mail.subject

    r = client.post("/api/pello/auth/email/verify", {"email": email, "code": code, "deviceName": "Büro-PC"})
    assert r.status == 200
    token = r.json["token"]
    assert isinstance(token, str) and len(token) >= 32

    me = client.get("/api/pello/me", token=token)
    assert me.status == 200
    body = me.json
    assert set(body) == {"account", "limits", "usage"}
    account = body["account"]
    assert isinstance(account["id"], str) and account["id"]
    assert (account["email"], account["name"], account["avatarUrl"], account["plan"]) == (email, None, None, "free")
    assert body["limits"] == {"talkMinutes": 30, "dictationMinutes": 60, "computerActions": 100,
                              "integrations": False, "tasks": False}
    usage = body["usage"]
    assert {k: usage[k] for k in ("talkSeconds", "dictationSeconds", "computerActions")} == \
        {"talkSeconds": 0, "dictationSeconds": 0, "computerActions": 0}
    assert len(usage["periodStart"]) == 10 and usage["periodStart"].endswith("-01")

    # The code is used up; the same address signs in to the same account again.
    again = client.post("/api/pello/auth/email/verify", {"email": email, "code": code, "deviceName": "x"})
    assert (again.status, again.error) == (400, "code_invalid")
    other, _ = accounts.sign_in(email)
    assert other != token and accounts.user_id(other) == account["id"]

    # Neither the token nor the code is stored or logged anywhere in readable form.
    for path in glob.glob(str(backend.db) + "*"):
        with open(path, "rb") as f:
            stored = f.read()
        assert token.encode() not in stored and code.encode() not in stored, path
    assert token not in backend.log() and code not in backend.log()

    # Logout revokes this token only.
    assert client.post("/api/pello/logout", token=token).status == 204
    gone = client.get("/api/pello/me", token=token)
    assert (gone.status, gone.error) == (401, "unauthorized")
    assert "_" not in gone.json["message"]
    assert client.get("/api/pello/me", token=other).status == 200
    assert client.post("/api/pello/logout", token=token).status == 204  # twice is harmless
    assert client.post("/api/pello/logout", headers={"Authorization": "Bearer \xff"}).status == 204


def test_five_wrong_codes_void_the_code(client, accounts):
    email = new_email()
    code = accounts.request_code(email)
    wrong = f"{(int(code) + 1) % 1_000_000:06d}"
    outcomes = [client.post("/api/pello/auth/email/verify", {"email": email, "code": wrong}).error for _ in range(5)]
    assert outcomes == ["code_wrong"] * 4 + ["code_voided"]
    r = client.post("/api/pello/auth/email/verify", {"email": email, "code": code})
    assert (r.status, r.error) == (400, "code_invalid")
    # A new code works again.
    assert client.post("/api/pello/auth/email/verify",
                       {"email": email, "code": accounts.request_code(email)}).status == 200


@pytest.mark.parametrize("wait, outcome", [(590, None), (601, "code_expired")])
def test_code_expires_after_ten_minutes(client, accounts, wait, outcome):
    email = new_email()
    code = accounts.request_code(email)
    client.post("/__test__/clock", {"advance_s": wait})
    r = client.post("/api/pello/auth/email/verify", {"email": email, "code": code})
    assert r.error == outcome
    assert r.status == (400 if outcome else 200)


def test_code_requests_are_rate_limited_per_address(client, accounts):
    email = new_email()
    codes = [accounts.request_code(email) for _ in range(5)]
    r = client.post("/api/pello/auth/email/start", {"email": email})
    assert (r.status, r.error) == (429, "rate_limited")
    assert "_" not in r.json["message"] and 0 < int(r.headers["Retry-After"]) <= 600
    # Other addresses are not held up; only the newest code counts.
    accounts.request_code(new_email())
    if codes[0] != codes[-1]:
        assert client.post("/api/pello/auth/email/verify", {"email": email, "code": codes[0]}).status == 400
    client.post("/__test__/clock", {"advance_s": 601})
    fresh = accounts.request_code(email)
    assert client.post("/api/pello/auth/email/verify", {"email": email, "code": fresh}).status == 200


def test_mail_server_failure_is_reported(sink):
    closed = Backend("--smtp", "127.0.0.1:1").start()
    try:
        r = closed.client().post("/api/pello/auth/email/start", {"email": new_email()})
        assert (r.status, r.error) == (502, "mail_failed")
        assert r.json["message"]
    finally:
        closed.stop()


AUTHENTICATED = [
    ("GET", "/api/pello/me", None),
    ("POST", "/api/pello/livekit", None),
    ("GET", "/api/pello/integrations", None),
    ("DELETE", "/api/pello/integrations/google", None),
    ("GET", "/api/pello/tasks", None),
    ("POST", "/api/pello/tasks", {"title": "x"}),
    ("PATCH", "/api/pello/tasks/abc", {"enabled": False}),
    ("DELETE", "/api/pello/tasks/abc", None),
    ("GET", "/api/pello/tasks/results?since=2026-01-01T00%3A00%3A00Z", None),
    ("POST", "/api/pello/tasks/results/abc/delivered", None),
]


@pytest.mark.parametrize("method, path, body", AUTHENTICATED)
def test_calls_without_a_valid_session_get_401(client, method, path, body):
    for headers in ({}, {"Authorization": "Bearer not-a-token"}, {"Authorization": "Basic dXNlcjpwYXNz"},
                    {"Authorization": "Bearer "}, {"Authorization": "Bearer \xff\xfe"},
                    {"Authorization": "Bearer " + "a" * 5000}):
        r = client.request(method, path, body, headers=headers)
        assert (r.status, r.error) == (401, "unauthorized"), headers
        assert r.json["message"] and "_" not in r.json["message"]


BAD_BODIES = [
    # (path, body, status, machine code)
    ("/api/pello/auth/email/start", b"", 400, "invalid_json"),
    ("/api/pello/auth/email/start", b"{\"email\": ", 400, "invalid_json"),
    ("/api/pello/auth/email/start", b"\xff\xfe{}", 400, "invalid_utf8"),
    ("/api/pello/auth/email/start", b"[\"a@example.com\"]", 400, "invalid_body"),
    ("/api/pello/auth/email/start", b"\"a@example.com\"", 400, "invalid_body"),
    ("/api/pello/auth/email/start", b"[" * 60000, 400, "invalid_json"),
    ("/api/pello/auth/email/start", b"{\"email\": NaN}", 400, "invalid_json"),
    ("/api/pello/auth/email/start", b"{\"email\": 1" + b"0" * 6000 + b"}", 400, "invalid_json"),
    ("/api/pello/auth/email/start", b"{\"email\": 1e999}", 400, "invalid_email"),
    ("/api/pello/auth/email/start", b"{\"email\": \"\\ud800@example.com\"}", 400, "invalid_email"),
    ("/api/pello/auth/email/start", b"{\"email\": [\"a@example.com\"]}", 400, "invalid_email"),
    ("/api/pello/auth/email/start", b"{\"email\": \"no-at-sign\"}", 400, "invalid_email"),
    ("/api/pello/auth/email/start", b"{}", 400, "invalid_email"),
    ("/api/pello/auth/email/start", b"{\"email\": \"" + b"a" * 70000 + b"@example.com\"}", 413, "body_too_large"),
    ("/api/pello/auth/email/verify", b"{\"email\": \"a@example.com\", \"code\": 123456}", 400, "invalid_code"),
    ("/api/pello/auth/email/verify", b"{\"email\": \"a@example.com\", \"code\": \"\\ud800\"}", 400, "invalid_code"),
    ("/api/pello/auth/email/verify", b"{\"email\": \"a@example.com\", \"code\": \"123456\", \"deviceName\": 7}",
     400, "invalid_device_name"),
    ("/__test__/fault", b"{\"path\": \"/x\", \"status\": \"500\"}", 400, "invalid_status"),
    ("/__test__/fault", b"{\"path\": \"/x\", \"status\": 99}", 400, "invalid_fault"),
    ("/__test__/fault", b"{\"path\": \"x\"}", 400, "invalid_path"),
]


@pytest.mark.parametrize("path, raw, status, code", BAD_BODIES)
def test_malformed_bodies_get_a_machine_code(client, path, raw, status, code):
    r = client.request("POST", path, raw=raw, headers={"Content-Type": "application/json"})
    assert (r.status, r.error) == (status, code)
    assert client.get("/healthz").status == 200


def test_unknown_paths_and_methods_answer_json(client):
    r = client.get("/api/pello/nothing")
    assert (r.status, r.error) == (404, "not_found")
    r = client.request("PUT", "/api/pello/me")
    assert (r.status, r.error) == (405, "method_not_allowed")
    assert "GET" in r.headers["Allow"]


def test_operator_sets_a_plan_from_the_command_line(sink):
    email = new_email()
    server = Backend("--smtp", f"127.0.0.1:{sink.port}")
    for plan in ("ultra", "gold"):
        done = subprocess.run([sys.executable, str(SERVER), "--db", str(server.db), "--set-plan", email, plan],
                              capture_output=True, text=True)
        assert done.returncode == (0 if plan == "ultra" else 2), done.stderr
    server.start()
    try:
        token, _ = Accounts(server.client(), sink).sign_in(email)
        body = server.client().get("/api/pello/me", token=token).json
        assert body["account"]["plan"] == "ultra" and body["limits"]["talkMinutes"] == 3000
    finally:
        server.stop()
