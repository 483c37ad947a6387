"""The pages a browser opens: the stand-ins for Google's consent screens and the upgrade page."""
import re
import urllib.parse

import pytest

from conftest import new_email


class Browser:
    """Just enough of a browser: keeps the consent cookie, reads the form's nonce, follows nothing."""

    def __init__(self, client) -> None:
        self.client = client
        self.cookie = None

    def open(self, path: str):
        r = self.client.get(path)
        cookie = r.headers.get("Set-Cookie")
        if cookie:
            self.cookie = cookie.split(";")[0]
            assert "HttpOnly" in cookie and "Secure" in cookie and "SameSite=Strict" in cookie
        return r

    def nonce(self, page) -> str:
        return re.search(r'name="nonce" value="([^"]+)"', page.data.decode()).group(1)

    def submit(self, action: str, fields: dict, cookie: str | None = None):
        headers = {"Content-Type": "application/x-www-form-urlencoded"}
        if cookie or self.cookie:
            headers["Cookie"] = cookie or self.cookie
        return self.client.request("POST", action, raw=urllib.parse.urlencode(fields).encode(), headers=headers)


def start_path(path: str, **query) -> str:
    return path + "?" + urllib.parse.urlencode(query)


def callback(r) -> urllib.parse.SplitResult:
    assert r.status == 303, r.data
    return urllib.parse.urlsplit(r.headers["Location"])


SIGN_IN = "/api/pello/auth/google/start"
SIGN_IN_FORM = "/api/pello/auth/google/consent"
CONNECT = "/api/pello/integrations/google/start"
CONNECT_FORM = "/api/pello/integrations/google/consent"


def test_google_sign_in_page_returns_a_token_to_pello(client, accounts):
    browser = Browser(client)
    page = browser.open(start_path(SIGN_IN, **{"return": "tarvopello://auth"}))
    assert page.status == 200 and page.headers["Content-Type"].startswith("text/html")
    assert page.headers["Cache-Control"] == "no-store"
    email = new_email()
    r = browser.submit(SIGN_IN_FORM, {"nonce": browser.nonce(page), "email": email, "name": "Erika Muster",
                                      "decision": "allow"})
    target = callback(r)
    assert (target.scheme, target.netloc) == ("tarvopello", "auth")
    token = urllib.parse.parse_qs(target.query)["token"][0]
    account = client.get("/api/pello/me", token=token).json["account"]
    assert (account["email"], account["name"]) == (email, "Erika Muster")
    # The same Google account signs in to the same Pello account, also one made by e-mail code.
    other, _ = accounts.sign_in(email)
    assert accounts.user_id(other) == account["id"]
    # The page is used up.
    again = browser.submit(SIGN_IN_FORM, {"nonce": browser.nonce(page), "email": email, "decision": "allow"})
    assert again.status == 400 and "Location" not in again.headers


def test_google_sign_in_cancelled_returns_without_a_token(client):
    browser = Browser(client)
    page = browser.open(start_path(SIGN_IN, **{"return": "tarvopello://auth?state=1"}))
    target = callback(browser.submit(SIGN_IN_FORM, {"nonce": browser.nonce(page), "decision": "deny"}))
    assert urllib.parse.parse_qs(target.query) == {"state": ["1"], "error": ["access_denied"]}


@pytest.mark.parametrize("ret", [None, "https://evil.example/", "//evil.example/", "javascript:alert(1)",
                                 "http://127.0.0.1/", "tarvopello\n://auth", "tarvopello://auth x"])
def test_start_pages_return_only_to_pello(client, accounts, ret):
    token, _ = accounts.sign_in(plan="pro")
    for path in (SIGN_IN, CONNECT):
        query = {"token": token} if path == CONNECT else {}
        if ret is not None:
            query["return"] = ret
        r = client.get(start_path(path, **query))
        assert r.status == 400 and "Location" not in r.headers and "Set-Cookie" not in r.headers


def test_consent_form_needs_the_cookie_of_its_page(client):
    browser = Browser(client)
    page = browser.open(start_path(SIGN_IN, **{"return": "tarvopello://auth"}))
    nonce = browser.nonce(page)
    # Another site cannot post the form: the browser would not send the SameSite cookie along.
    for cookie in ("pello_consent=forged", None):
        stranger = Browser(client)
        r = stranger.submit(SIGN_IN_FORM, {"nonce": nonce, "email": new_email(), "decision": "allow"}, cookie)
        assert r.status == 403 and "Location" not in r.headers
    assert callback(browser.submit(SIGN_IN_FORM, {"nonce": nonce, "email": new_email(), "decision": "allow"}))


def test_connecting_google_marks_the_integration(client, accounts):
    token, _ = accounts.sign_in(plan="pro")
    listed = client.get("/api/pello/integrations", token=token)
    assert listed.json == [{"provider": "google", "connected": False, "services": []}]

    browser = Browser(client)
    page = browser.open(start_path(CONNECT, **{"return": "tarvopello://integrations", "token": token}))
    assert page.status == 200 and token not in page.data.decode()
    # Cancelling leaves it unconnected.
    target = callback(browser.submit(CONNECT_FORM, {"nonce": browser.nonce(page), "decision": "deny"}))
    assert target.query == "error=access_denied"
    assert client.get("/api/pello/integrations", token=token).json[0]["connected"] is False

    page = browser.open(start_path(CONNECT, **{"return": "tarvopello://integrations", "token": token}))
    target = callback(browser.submit(CONNECT_FORM, {"nonce": browser.nonce(page), "decision": "allow"}))
    assert target.geturl() == "tarvopello://integrations"
    assert client.get("/api/pello/integrations", token=token).json == \
        [{"provider": "google", "connected": True, "services": ["gmail", "calendar"]}]

    assert client.request("DELETE", "/api/pello/integrations/google", token=token).status == 204
    assert client.get("/api/pello/integrations", token=token).json[0]["connected"] is False


@pytest.mark.parametrize("plan, token_ok, status", [("pro", False, 401), ("free", True, 403)])
def test_connect_page_needs_a_session_and_a_plan_with_integrations(client, accounts, plan, token_ok, status):
    token, _ = accounts.sign_in(plan=plan)
    r = client.get(start_path(CONNECT, **{"return": "tarvopello://integrations",
                                          "token": token if token_ok else "wrong"}))
    assert r.status == status and "nonce" not in r.data.decode()
    if status == 403:
        # It still offers the way back, so the waiting sign-in in Pello ends.
        assert 'href="tarvopello://integrations?error=plan_required"' in r.data.decode()


@pytest.mark.parametrize("query, status, text", [
    ("plan=pro", 200, "600 Minuten"), ("plan=ultra", 200, "3000 Minuten"),
    ("plan=gold", 404, "Unbekannter Plan"), ("", 404, "Unbekannter Plan")])
def test_upgrade_page(client, query, status, text):
    r = client.get("/pello/upgrade?" + query)
    assert r.status == status and r.headers["Content-Type"].startswith("text/html")
    assert text in r.data.decode()


@pytest.mark.parametrize("content_type, raw", [
    ("application/x-www-form-urlencoded", b"nonce=%FF%FE&decision=allow&email=a%FF@x.de"),
    ("application/x-www-form-urlencoded; charset=bogus", b"nonce=1"),
    ("multipart/form-data; boundary=x", b"--x\r\nbroken"),
    ("application/x-www-form-urlencoded", b"nonce=" + b"n" * 70000),
])
def test_broken_forms_get_an_error_page(client, content_type, raw):
    for action in (SIGN_IN_FORM, CONNECT_FORM):
        r = client.request("POST", action, raw=raw, headers={"Content-Type": content_type})
        assert r.status in (400, 403, 413) and "Location" not in r.headers
