"""Tasks (list, switch, delete) and their results with the "since" marker and delivery marks."""
import time
import urllib.parse

import pytest

from conftest import server_now

ISO = "%Y-%m-%dT%H:%M:%SZ"


def iso(t: float) -> str:
    return time.strftime(ISO, time.gmtime(t))


def since_query(t: float) -> str:
    # Pello escapes everything but letters and digits.
    return "/api/pello/tasks/results?since=" + urllib.parse.quote(iso(t), safe="")


@pytest.fixture
def pro(accounts):
    token, _ = accounts.sign_in(plan="pro")
    return token


def new_task(client, token, **fields):
    r = client.post("/api/pello/tasks", {"title": "Mails zusammenfassen", **fields}, token=token)
    assert r.status == 201, r.data
    return r.json


def test_tasks_are_listed_switched_and_deleted(client, pro, accounts):
    assert client.get("/api/pello/tasks", token=pro).json == []
    first = new_task(client, pro, prompt="Fasse zusammen.", schedule_text="Jeden Werktag um 8:00")
    second = new_task(client, pro, title="Wochenplan", enabled=False)
    assert first == {"id": first["id"], "title": "Mails zusammenfassen", "prompt": "Fasse zusammen.",
                     "schedule_text": "Jeden Werktag um 8:00", "enabled": True, "next_run_at": None}
    assert [t["id"] for t in client.get("/api/pello/tasks", token=pro).json] == [first["id"], second["id"]]

    assert client.request("PATCH", f"/api/pello/tasks/{first['id']}", {"enabled": False}, token=pro).status == 204
    assert client.request("PATCH", f"/api/pello/tasks/{second['id']}", {"enabled": True}, token=pro).status == 204
    assert [t["enabled"] for t in client.get("/api/pello/tasks", token=pro).json] == [False, True]

    # Another account can neither see nor touch them.
    stranger, _ = accounts.sign_in(plan="pro")
    assert client.get("/api/pello/tasks", token=stranger).json == []
    for method, body in (("PATCH", {"enabled": True}), ("DELETE", None)):
        r = client.request(method, f"/api/pello/tasks/{first['id']}", body, token=stranger)
        assert (r.status, r.error) == (404, "not_found")

    assert client.request("DELETE", f"/api/pello/tasks/{first['id']}", token=pro).status == 204
    assert [t["id"] for t in client.get("/api/pello/tasks", token=pro).json] == [second["id"]]
    assert client.request("DELETE", f"/api/pello/tasks/{first['id']}", token=pro).status == 404


@pytest.mark.parametrize("method, path, body, status, code", [
    ("PATCH", "/api/pello/tasks/{id}", {"enabled": "no"}, 400, "invalid_enabled"),
    ("PATCH", "/api/pello/tasks/{id}", {"enabled": 0}, 400, "invalid_enabled"),
    ("PATCH", "/api/pello/tasks/{id}", {}, 400, "invalid_enabled"),
    ("PATCH", "/api/pello/tasks/%E2%80%8B{id}", {"enabled": True}, 404, "not_found"),
    ("PATCH", "/api/pello/tasks/..%2F{id}", {"enabled": True}, 404, "not_found"),
    ("POST", "/api/pello/tasks", {"title": "   "}, 400, "invalid_title"),
    ("POST", "/api/pello/tasks", {"title": 5}, 400, "invalid_title"),
    ("POST", "/api/pello/tasks", {"title": "x", "enabled": "yes"}, 400, "invalid_enabled"),
    ("POST", "/api/pello/tasks/{id}/results", {"text": None}, 400, "invalid_text"),
    ("GET", "/api/pello/tasks/results?since=gestern", None, 400, "invalid_since"),
    ("GET", "/api/pello/tasks/results?since=%FF%FE", None, 400, "invalid_since"),
    ("POST", "/api/pello/tasks/results/zz/delivered", None, 404, "not_found"),
])
def test_task_calls_with_bad_input(client, pro, method, path, body, status, code):
    task = new_task(client, pro)
    r = client.request(method, path.format(id=task["id"]), body, token=pro)
    assert (r.status, r.error) == (status, code)


def test_free_plan_cannot_add_tasks(client, accounts):
    token, _ = accounts.sign_in()
    r = client.post("/api/pello/tasks", {"title": "x"}, token=token)
    assert (r.status, r.error) == (403, "plan_required") and r.json["message"]


def add_result(client, token, task_id, text):
    r = client.post(f"/api/pello/tasks/{task_id}/results", {"text": text}, token=token)
    assert r.status == 201, r.data
    return r.json


def test_results_since_marker_and_delivery_marks(client, pro):
    task = new_task(client, pro)
    old = add_result(client, pro, task["id"], "alt, zugestellt")
    missed = add_result(client, pro, task["id"], "alt, nie zugestellt")
    assert client.post(f"/api/pello/tasks/results/{old['id']}/delivered", token=pro).status == 204
    client.post("/__test__/clock", {"advance_s": 5})
    marker = server_now(client)
    client.post("/__test__/clock", {"advance_s": 5})
    new1 = add_result(client, pro, task["id"], "3 neue Mails")
    client.post("/__test__/clock", {"advance_s": 1})
    new2 = add_result(client, pro, task["id"], "Termin verschoben")

    assert new1 == {"id": new1["id"], "task_id": task["id"], "task_title": "Mails zusammenfassen",
                    "result_text": "3 neue Mails", "created_at": new1["created_at"]}
    assert new1["created_at"].endswith("Z") and len(new1["created_at"]) == 20

    # Newest first: the ones after the marker, and the one never delivered.
    got = client.get(since_query(marker), token=pro).json
    assert [r["id"] for r in got] == [new2["id"], new1["id"], missed["id"]]

    for r in got:
        assert client.post(f"/api/pello/tasks/results/{r['id']}/delivered", token=pro).status == 204
    # Delivered ones after the marker still come (another device of the same account may ask), older ones not.
    assert [r["id"] for r in client.get(since_query(marker), token=pro).json] == [new2["id"], new1["id"]]
    assert client.get(since_query(server_now(client) + 1), token=pro).json == []
    # Marking twice is harmless.
    assert client.post(f"/api/pello/tasks/results/{new1['id']}/delivered", token=pro).status == 204


def test_results_without_marker_cover_the_last_day(client, pro):
    task = new_task(client, pro)
    first = add_result(client, pro, task["id"], "gestern")
    client.post(f"/api/pello/tasks/results/{first['id']}/delivered", token=pro)
    client.post("/__test__/clock", {"advance_s": 86400 + 60})
    second = add_result(client, pro, task["id"], "heute")
    assert [r["id"] for r in client.get("/api/pello/tasks/results", token=pro).json] == [second["id"]]


def test_results_of_another_account_stay_hidden(client, pro, accounts):
    task = new_task(client, pro)
    result = add_result(client, pro, task["id"], "privat")
    stranger, _ = accounts.sign_in(plan="pro")
    assert client.get(since_query(0), token=stranger).json == []
    r = client.post(f"/api/pello/tasks/results/{result['id']}/delivered", token=stranger)
    assert (r.status, r.error) == (404, "not_found")
