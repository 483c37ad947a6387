"""The test-only fault switch (every status rule Pello has to handle, from the real server), and a
server started without it: the demo."""
import http.client
import re
import socket
import time

import pytest

from conftest import Backend, new_email

ME = "/api/pello/me"


@pytest.mark.parametrize("fault, content_type", [
    ({"status": 204}, None),
    ({"status": 200, "body": ""}, "application/json"),
    ({"status": 401, "body": '{"message": "Deine Sitzung ist abgelaufen."}'}, "application/json"),
    ({"status": 400, "body": '{"error": "bad_request_body"}'}, "application/json"),
    ({"status": 402, "body": '{"error": "limit_reached"}'}, "application/json"),
    ({"status": 429, "body": '{"message": "limit_reached"}'}, "application/json"),
    ({"status": 500, "body": "<html><body>Internal Server Error</body></html>", "content_type": "text/html"},
     "text/html"),
    ({"status": 503, "body": ""}, "application/json"),
])
def test_a_fault_answers_once_with_the_given_status_and_body(faults, accounts, fault, content_type):
    token, _ = accounts.sign_in()
    assert faults.post("/__test__/fault", {"path": ME, **fault}).status == 201
    r = faults.get(ME, token=token)
    assert r.status == fault["status"]
    assert r.data == fault.get("body", "").encode()
    assert r.headers.get("Content-Type") == content_type
    # Only once, and the session is untouched (a 401 from the switch revokes nothing).
    assert faults.get(ME, token=token).status == 200


def test_faults_match_method_and_count(faults, accounts):
    token, _ = accounts.sign_in()
    faults.post("/__test__/fault", {"path": ME, "method": "post", "status": 500})
    assert faults.get(ME, token=token).status == 200
    faults.request("DELETE", "/__test__/faults")
    faults.post("/__test__/fault", {"path": ME, "status": 503, "times": 2})
    assert [faults.get(ME, token=token).status for _ in range(3)] == [503, 503, 200]
    faults.post("/__test__/fault", {"path": ME, "status": 503, "times": 0})
    assert [faults.get(ME, token=token).status for _ in range(3)] == [503, 503, 503]
    assert faults.request("DELETE", "/__test__/faults").status == 204
    assert faults.get(ME, token=token).status == 200


def test_hang_and_drop_give_no_answer(faults, accounts):
    token, _ = accounts.sign_in()
    faults.post("/__test__/fault", {"path": ME, "hang": True})
    started = time.monotonic()
    with pytest.raises(socket.timeout):
        faults.get(ME, token=token, timeout=0.5)
    assert time.monotonic() - started < 5
    faults.post("/__test__/fault", {"path": ME, "drop": True})
    with pytest.raises((http.client.RemoteDisconnected, ConnectionError)):
        faults.get(ME, token=token)
    faults.post("/__test__/fault", {"path": ME, "status": 200, "body": "{}", "delay_ms": 300})
    started = time.monotonic()
    assert faults.get(ME, token=token).data == b"{}"
    assert time.monotonic() - started >= 0.3
    # The server is none the worse.
    assert faults.get(ME, token=token).status == 200


def test_demo_server_without_mail_or_test_switches():
    demo = Backend("--demo", "--demo-interval", "1").start()
    try:
        client = demo.client()
        assert client.post("/__test__/fault", {"path": ME, "status": 500}).status == 404
        assert client.post("/__test__/clock", {"advance_s": 1}).status == 404
        email = new_email()
        assert client.post("/api/pello/auth/email/start", {"email": email}).status == 204
        # Without a mail server the code is printed to the terminal, and only there.
        code = re.search(rf"Anmeldecode für {re.escape(email)}: (\d{{6}})", demo.log()).group(1)
        token = client.post("/api/pello/auth/email/verify", {"email": email, "code": code}).json["token"]
        assert client.get(ME, token=token).json["account"]["plan"] == "pro"
        r = client.post("/api/pello/livekit", token=token)
        assert (r.status, r.error) == (503, "livekit_unavailable")

        tasks = client.get("/api/pello/tasks", token=token).json
        assert [(t["title"], t["schedule_text"], t["enabled"]) for t in tasks] == [
            ("Mails zusammenfassen", "Jeden Werktag um 8:00", True),
            ("Wochenplan aus dem Kalender", "Montags um 7:30", False)]
        assert tasks[0]["next_run_at"].endswith("Z") and tasks[1]["next_run_at"] is None

        deadline = time.monotonic() + 15
        results = []
        while not results and time.monotonic() < deadline:
            time.sleep(0.3)
            results = client.get("/api/pello/tasks/results", token=token).json
        assert results and results[0]["task_title"] == "Mails zusammenfassen" and results[0]["result_text"]
        assert token not in demo.log()
    finally:
        demo.stop()
