"""The backend's HTTP interface: the account API Pello calls, the browser pages that stand in for
Google's consent screens, LiveKit's webhooks, and (only when started for tests) a fault switch.

Errors are JSON objects {"error": machine code, "message": optional German text for the user}. Pello
shows "message" when it is there, so it is left out wherever the machine code itself must reach the
client (above all "limit_reached")."""
import asyncio
import datetime
import json
import logging
import re
import smtplib
import sys
import time
import urllib.parse
import warnings
from dataclasses import dataclass, field

from aiohttp import web
from aiohttp.abc import AbstractAccessLogger
from google.protobuf.json_format import ParseError
from livekit import api

import mailer
import pages
from store import GOOGLE_SERVICES, PLANS, Store, period_start

try:
    # LiveKit's development secret is shorter than PyJWT likes; it would warn on every token.
    from jwt.warnings import InsecureKeyLengthWarning
    warnings.filterwarnings("ignore", category=InsecureKeyLengthWarning)
except ImportError:
    pass

log = logging.getLogger("backend")

CODE_LIFETIME = 600          # an e-mail code is valid for 10 minutes
CODE_ATTEMPTS = 5            # the fifth wrong try voids it
CODE_REQUESTS = 5            # codes one address may request …
CODE_WINDOW = 600            # … within 10 minutes
CONSENT_LIFETIME = 600
MAX_BODY = 64 * 1024
RESULTS_LIMIT = 50
RESULTS_CATCH_UP = 7 * 86400  # undelivered results older than this are not sent again
ROOM_TOKEN_TTL = datetime.timedelta(hours=6)
RETURN_SCHEME = "tarvopello"
CONSENT_COOKIE = "pello_consent"
PLAN_TITLES = {"free": "Free", "pro": "Pro", "ultra": "Ultra"}

_EMAIL = re.compile(r"[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]{1,64}@[A-Za-z0-9-]{1,63}(\.[A-Za-z0-9-]{1,63})+")
_ID = re.compile(r"[0-9a-f]{1,32}")
_TOKEN = re.compile(r"[A-Za-z0-9_-]{1,512}")

DEMO_RESULTS = [
    "3 neue Mails: Angebot von Hoffmann GmbH (Antwort bis Freitag), Rechnung Telekom, "
    "Einladung zum Team-Meeting am Donnerstag.",
    "2 neue Mails: Lena fragt nach dem Projektplan, die Versandbestätigung deiner Bestellung ist da.",
    "Keine dringenden Mails. Erinnerung: Zahnarzttermin morgen um 9:30.",
    "1 neue Mail: Stefan fragt, ob das Meeting auf 15 Uhr verschoben werden kann.",
]


class Clock:
    """Wall-clock time; tests move it forward through the fault switch instead of waiting."""

    def __init__(self) -> None:
        self.offset = 0.0

    def now(self) -> float:
        return time.time() + self.offset


@dataclass
class Config:
    smtp: mailer.SmtpConfig | None = None
    livekit_url: str | None = None
    livekit_key: str | None = None
    livekit_secret: str | None = None
    default_plan: str = "free"
    demo: bool = False
    demo_interval: float = 180.0
    google_email: str = "demo@example.com"
    google_name: str = "Demo Nutzer"
    test_faults: bool = False

    @property
    def livekit(self) -> bool:
        return bool(self.livekit_url and self.livekit_key and self.livekit_secret)


class ApiError(Exception):
    def __init__(self, status: int, code: str, message: str | None = None, headers: dict | None = None) -> None:
        super().__init__(code)
        self.status, self.code, self.message, self.headers = status, code, message, headers

    def response(self) -> web.Response:
        body = {"error": self.code}
        if self.message:
            body["message"] = self.message
        return web.json_response(body, status=self.status, headers=self.headers)


class PageError(Exception):
    """An error on a page that a browser shows."""

    def __init__(self, status: int, title: str, text: str) -> None:
        super().__init__(title)
        self.status, self.title, self.text = status, title, text


SIGNED_OUT = ApiError(401, "unauthorized", "Deine Anmeldung ist abgelaufen. Bitte melde dich erneut an.")


def iso(t: float | None) -> str | None:
    if t is None:
        return None
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(t))


def parse_iso(text: str) -> float:
    value = datetime.datetime.fromisoformat(text)
    if value.tzinfo is None:
        value = value.replace(tzinfo=datetime.timezone.utc)
    return value.timestamp()


def html(text: str, status: int = 200) -> web.Response:
    return web.Response(text=text, status=status, content_type="text/html", charset="utf-8",
                        headers={"Cache-Control": "no-store", "Referrer-Policy": "no-referrer",
                                 "X-Frame-Options": "DENY",
                                 "Content-Security-Policy": "default-src 'none'; style-src 'unsafe-inline'; "
                                                            "form-action 'self' tarvopello:; frame-ancestors 'none'"})


# ---- reading requests ------------------------------------------------------------------------------

def _reject_constant(name: str):
    raise ValueError(name)


async def read_json(request: web.Request) -> dict:
    raw = await request.read()  # over MAX_BODY: 413 from aiohttp, turned into JSON by the middleware
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        raise ApiError(400, "invalid_utf8")
    try:
        value = json.loads(text, parse_constant=_reject_constant)
    except (ValueError, RecursionError):
        raise ApiError(400, "invalid_json")
    if not isinstance(value, dict):
        raise ApiError(400, "invalid_body")
    return value


def _valid_text(value: str) -> bool:
    try:
        value.encode("utf-8")  # a lone surrogate from a "\ud800" escape has no UTF-8 form
    except UnicodeEncodeError:
        return False
    return "\x00" not in value


def text_field(body: dict, name: str, code: str, *, max_len: int, required: bool = True,
               default: str | None = None) -> str | None:
    value = body.get(name)
    if value is None and not required:
        return default
    if not isinstance(value, str) or not _valid_text(value) or len(value) > max_len:
        raise ApiError(400, code)
    return value


def email_value(value) -> str:
    if isinstance(value, str):
        value = value.strip().lower()
        if len(value) <= 254 and _EMAIL.fullmatch(value):
            return value
    raise ApiError(400, "invalid_email", "Bitte gib eine gültige E-Mail-Adresse ein.")


def return_url(value) -> str:
    """Only Pello's own scheme: anything else would make these pages an open redirect."""
    if isinstance(value, str) and len(value) <= 2048 and _valid_text(value) \
            and not any(c.isspace() or ord(c) < 32 for c in value):
        parts = urllib.parse.urlsplit(value)
        if parts.scheme.lower() == RETURN_SCHEME:
            return value
    raise PageError(400, "Ungültige Rücksprungadresse", "Diese Seite kann nur zu Pello zurückkehren.")


def with_query(url: str, **items: str) -> str:
    parts = urllib.parse.urlsplit(url)
    query = urllib.parse.urlencode(items)
    return urllib.parse.urlunsplit(parts._replace(query=f"{parts.query}&{query}" if parts.query else query))


def redirect(url: str) -> web.Response:
    response = html(pages.redirect_body(url), status=303)
    response.headers["Location"] = url
    response.del_cookie(CONSENT_COOKIE, path="/api/pello/")
    return response


# ---- the fault switch ------------------------------------------------------------------------------

@dataclass
class Fault:
    path: str
    method: str | None = None
    status: int = 200
    body: str = ""
    content_type: str = "application/json"
    hang: bool = False
    hang_s: float = 120.0
    drop: bool = False
    delay_ms: int = 0
    times: int = 1  # 0: until cleared

    async def apply(self, request: web.Request) -> web.StreamResponse:
        if self.delay_ms:
            await asyncio.sleep(self.delay_ms / 1000)
        if self.hang:
            # Until the client gives up (or a bounded while), then the connection closes unanswered.
            deadline = asyncio.get_running_loop().time() + self.hang_s
            while asyncio.get_running_loop().time() < deadline:
                if request.transport is None or request.transport.is_closing():
                    break
                await asyncio.sleep(0.05)
            self.drop = True
        if self.drop:
            if request.transport is not None:
                request.transport.abort()
            # What aiohttp does when a client vanishes mid-request: no answer, no error log.
            raise asyncio.CancelledError()
        if self.status in (204, 304):
            return web.Response(status=self.status)
        return web.Response(status=self.status, body=self.body.encode("utf-8"),
                            headers={"Content-Type": self.content_type})


class Faults:
    def __init__(self) -> None:
        self.items: list[Fault] = []

    def take(self, method: str, path: str) -> Fault | None:
        for fault in self.items:
            if fault.path == path and (fault.method is None or fault.method == method):
                if fault.times == 1:
                    self.items.remove(fault)
                elif fault.times > 1:
                    fault.times -= 1
                return fault
        return None


def fault_from(body: dict) -> Fault:
    path = text_field(body, "path", "invalid_path", max_len=2048)
    if not path.startswith("/"):
        raise ApiError(400, "invalid_path")
    fault = Fault(path=path)
    method = text_field(body, "method", "invalid_method", max_len=16, required=False)
    fault.method = method.upper() if method else None
    for name, kind in (("status", int), ("times", int), ("delay_ms", int), ("hang_s", (int, float)),
                       ("hang", bool), ("drop", bool)):
        if name in body:
            value = body[name]
            if not isinstance(value, kind) or (kind is not bool and isinstance(value, bool)):
                raise ApiError(400, f"invalid_{name}")
            setattr(fault, name, value)
    fault.body = text_field(body, "body", "invalid_body", max_len=MAX_BODY, required=False, default="")
    fault.content_type = text_field(body, "content_type", "invalid_content_type", max_len=200, required=False,
                                    default="application/json")
    if not 200 <= fault.status <= 599 or fault.times < 0 or fault.delay_ms < 0 or not 0 <= fault.hang_s <= 600:
        raise ApiError(400, "invalid_fault")
    return fault


# ---- the application -------------------------------------------------------------------------------

class AccessLogger(AbstractAccessLogger):
    """Method, path, status and time only: query strings can hold a session token."""

    def log(self, request, response, time_taken):
        self.logger.info("%s %s %d %.1f ms", request.method, request.path, response.status, time_taken * 1000)


@dataclass
class Backend:
    store: Store
    config: Config
    clock: Clock = field(default_factory=Clock)
    agents: object | None = None  # agents.DemoAgents when the demo agent is to be kept in the rooms
    faults: Faults = field(default_factory=Faults)

    # ---- helpers -----------------------------------------------------------------------------

    @staticmethod
    def bearer(request: web.Request) -> str | None:
        scheme, _, token = request.headers.get("Authorization", "").partition(" ")
        token = token.strip()
        # Anything but a token of ours (URL-safe Base64) cannot match; undecodable bytes never reach SQL.
        if scheme.lower() != "bearer" or not _TOKEN.fullmatch(token):
            return None
        return token

    def user(self, request: web.Request):
        token = self.bearer(request)
        if token is None:
            raise SIGNED_OUT
        row = self.store.user_for_token(token)
        if row is None:
            raise SIGNED_OUT
        return row

    def limits(self, user) -> dict:
        return PLANS.get(user["plan"], PLANS["free"])

    def talk_seconds(self, user, now: float) -> float:
        return self.store.talk_seconds(user["id"], period_start(now), now)

    def new_user(self, email: str, now: float, name: str | None = None):
        user, created = self.store.ensure_user(email, self.config.default_plan, now, name)
        if created and self.config.demo:
            self.seed_demo(user["id"], now)
        return user

    def seed_demo(self, user_id: str, now: float) -> None:
        self.store.add_task(user_id, "Mails zusammenfassen", "Fasse meine neuen Mails kurz zusammen.",
                            "Jeden Werktag um 8:00", True, now + self.config.demo_interval, now, demo=True)
        self.store.add_task(user_id, "Wochenplan aus dem Kalender", "Stelle meine Termine der Woche zusammen.",
                            "Montags um 7:30", False, None, now)

    def consent_nonce(self, form) -> str:
        nonce = form.get("nonce")
        if not isinstance(nonce, str) or not nonce:
            raise PageError(400, "Seite abgelaufen", "Starte den Vorgang in Pello neu.")
        return nonce

    def take_consent(self, request: web.Request, nonce: str, kind: str):
        # The cookie set with the page binds the form to this browser: another site cannot post it.
        cookie = request.cookies.get(CONSENT_COOKIE)
        if cookie is None or not _valid_text(cookie) or cookie != nonce:
            raise PageError(403, "Seite abgelaufen",
                            "Diese Seite wurde in einem anderen Fenster geöffnet oder ist abgelaufen. "
                            "Starte den Vorgang in Pello neu.")
        consent = self.store.take_consent(nonce, kind, self.clock.now())
        if consent is None:
            raise PageError(400, "Seite abgelaufen", "Starte den Vorgang in Pello neu.")
        return consent

    def consent_page(self, text: str, nonce: str) -> web.Response:
        response = html(text)
        response.set_cookie(CONSENT_COOKIE, nonce, path="/api/pello/", max_age=CONSENT_LIFETIME, secure=True,
                            httponly=True, samesite="Strict")
        return response

    # ---- sign-in -----------------------------------------------------------------------------

    async def email_start(self, request: web.Request) -> web.Response:
        body = await read_json(request)
        email = email_value(body.get("email"))
        now = self.clock.now()
        recent = self.store.code_requests_since(email, now - CODE_WINDOW)
        if len(recent) >= CODE_REQUESTS:
            wait = int(recent[0] + CODE_WINDOW - now) + 1
            raise ApiError(429, "rate_limited", "Zu viele Codes angefordert. Bitte warte ein paar Minuten.",
                           headers={"Retry-After": str(wait)})
        code = self.store.new_code(email, now, CODE_LIFETIME)
        if self.config.smtp is None:
            # Without a mail server (the demo) the terminal stands in for the mailbox.
            print(f"Anmeldecode für {email}: {code}", file=sys.stderr, flush=True)
            return web.Response(status=204)
        try:
            await mailer.send(self.config.smtp, mailer.code_message(self.config.smtp.sender, email, code,
                                                                    CODE_LIFETIME // 60))
        except (OSError, smtplib.SMTPException) as e:
            self.store.drop_code(email)
            log.warning("could not hand the sign-in mail to %s:%d: %s", self.config.smtp.host,
                        self.config.smtp.port, type(e).__name__)
            raise ApiError(502, "mail_failed", "Die E-Mail mit dem Code konnte nicht gesendet werden.")
        return web.Response(status=204)

    async def email_verify(self, request: web.Request) -> web.Response:
        body = await read_json(request)
        email = email_value(body.get("email"))
        code = re.sub(r"\s", "", text_field(body, "code", "invalid_code", max_len=64))
        device = text_field(body, "deviceName", "invalid_device_name", max_len=200, required=False)
        now = self.clock.now()
        outcome = self.store.check_code(email, code, now, CODE_ATTEMPTS)
        if outcome == "missing":
            raise ApiError(400, "code_invalid", "Dieser Code gilt nicht. Fordere einen neuen an.")
        if outcome == "expired":
            raise ApiError(400, "code_expired", "Der Code ist abgelaufen. Fordere einen neuen an.")
        if outcome == "wrong":
            raise ApiError(400, "code_wrong", "Der Code stimmt nicht.")
        if outcome == "voided":
            raise ApiError(400, "code_voided", "Zu viele falsche Versuche. Fordere einen neuen Code an.")
        user = self.new_user(email, now)
        token = self.store.create_session(user["id"], device or None, now)
        log.info("signed in account %s by e-mail code", user["id"])
        return web.json_response({"token": token})

    async def google_start(self, request: web.Request) -> web.Response:
        ret = return_url(request.query.get("return"))
        nonce = self.store.new_consent("signin", ret, None, self.clock.now(), CONSENT_LIFETIME)
        return self.consent_page(pages.google_sign_in("/api/pello/auth/google/consent", nonce,
                                                      self.config.google_email, self.config.google_name), nonce)

    async def google_consent(self, request: web.Request) -> web.Response:
        form = await self.form(request)
        nonce = self.consent_nonce(form)
        allow = form.get("decision") == "allow"
        email = name = None
        if allow:
            try:
                email = email_value(form.get("email"))
            except ApiError:
                raise PageError(400, "Ungültige E-Mail-Adresse", "Gehe zurück und prüfe die Adresse.")
            name = form.get("name")
            name = name.strip()[:100] if isinstance(name, str) and _valid_text(name) else ""
        consent = self.take_consent(request, nonce, "signin")
        if not allow:
            return redirect(with_query(consent["return_url"], error="access_denied"))
        now = self.clock.now()
        user = self.new_user(email, now, name or None)
        token = self.store.create_session(user["id"], None, now)
        log.info("signed in account %s through the Google page", user["id"])
        return redirect(with_query(consent["return_url"], token=token))

    async def form(self, request: web.Request):
        try:
            return await request.post()
        except web.HTTPException:
            raise
        except Exception:  # broken multipart, unknown charset, bad encoding: all the sender's fault
            raise PageError(400, "Ungültige Anfrage", "Das Formular konnte nicht gelesen werden.")

    async def logout(self, request: web.Request) -> web.Response:
        token = self.bearer(request)
        if token is not None:
            self.store.revoke(token)
        return web.Response(status=204)

    # ---- account -----------------------------------------------------------------------------

    async def me(self, request: web.Request) -> web.Response:
        user = self.user(request)
        now = self.clock.now()
        return web.json_response({
            "account": {"id": user["id"], "email": user["email"], "name": user["name"],
                        "avatarUrl": user["avatar_url"], "plan": user["plan"]},
            "limits": self.limits(user),
            "usage": {"talkSeconds": int(self.talk_seconds(user, now)), "dictationSeconds": 0,
                      "computerActions": 0, "periodStart": time.strftime("%Y-%m-%d", time.gmtime(period_start(now)))},
        })

    async def livekit(self, request: web.Request) -> web.Response:
        user = self.user(request)
        if not self.config.livekit:
            raise ApiError(503, "livekit_unavailable", "Für dieses Backend ist kein LiveKit-Server eingerichtet.")
        if self.talk_seconds(user, self.clock.now()) >= self.limits(user)["talkMinutes"] * 60:
            raise ApiError(402, "limit_reached")  # no "message": Pello must see the code itself
        room = f"pello-{user['id']}"
        token = (api.AccessToken(self.config.livekit_key, self.config.livekit_secret)
                 .with_identity(f"user-{user['id']}")
                 .with_name(user["name"] or user["email"])
                 .with_kind("standard")
                 .with_ttl(ROOM_TOKEN_TTL)
                 .with_grants(api.VideoGrants(room_join=True, room=room, can_publish=True, can_subscribe=True,
                                              can_publish_data=True, can_update_own_metadata=True))
                 .to_jwt())
        if self.agents is not None:
            await self.agents.ensure(room)
        return web.json_response({"url": self.config.livekit_url, "token": token})

    async def upgrade(self, request: web.Request) -> web.Response:
        plan = request.query.get("plan")
        if plan not in PLANS:
            raise PageError(404, "Unbekannter Plan", "Diesen Plan gibt es nicht.")
        return html(pages.upgrade(plan, PLAN_TITLES[plan], PLANS[plan]))

    # ---- integrations ------------------------------------------------------------------------

    async def integrations(self, request: web.Request) -> web.Response:
        user = self.user(request)
        services = self.store.integrations(user["id"]).get("google")
        return web.json_response([{"provider": "google", "connected": services is not None,
                                   "services": services or []}])

    async def integration_start(self, request: web.Request) -> web.Response:
        ret = return_url(request.query.get("return"))
        token = request.query.get("token")
        user = self.store.user_for_token(token) if token and _TOKEN.fullmatch(token) else None
        if user is None:
            raise PageError(401, "Nicht angemeldet", "Bitte melde dich zuerst in Pello an.")
        if not self.limits(user)["integrations"]:
            return html(pages.plan_required(with_query(ret, error="plan_required")), status=403)
        nonce = self.store.new_consent("google", ret, user["id"], self.clock.now(), CONSENT_LIFETIME)
        return self.consent_page(pages.google_connect("/api/pello/integrations/google/consent", nonce,
                                                      user["email"]), nonce)

    async def integration_consent(self, request: web.Request) -> web.Response:
        form = await self.form(request)
        consent = self.take_consent(request, self.consent_nonce(form), "google")
        if form.get("decision") != "allow":
            return redirect(with_query(consent["return_url"], error="access_denied"))
        self.store.connect(consent["user_id"], "google", GOOGLE_SERVICES, self.clock.now())
        log.info("connected Google for account %s", consent["user_id"])
        return redirect(consent["return_url"])

    async def integration_delete(self, request: web.Request) -> web.Response:
        user = self.user(request)
        self.store.disconnect(user["id"], "google")
        return web.Response(status=204)

    # ---- tasks and results -------------------------------------------------------------------

    @staticmethod
    def task_json(row) -> dict:
        return {"id": row["id"], "title": row["title"], "prompt": row["prompt"],
                "schedule_text": row["schedule_text"], "enabled": bool(row["enabled"]),
                "next_run_at": iso(row["next_run_at"]) if row["enabled"] else None}

    @staticmethod
    def result_json(row) -> dict:
        return {"id": row["id"], "task_id": row["task_id"], "task_title": row["task_title"],
                "result_text": row["text"], "created_at": iso(row["created_at"])}

    def task_id(self, request: web.Request, user) -> str:
        task_id = request.match_info["id"]
        if not _ID.fullmatch(task_id) or self.store.task(user["id"], task_id) is None:
            raise ApiError(404, "not_found")
        return task_id

    async def tasks(self, request: web.Request) -> web.Response:
        user = self.user(request)
        return web.json_response([self.task_json(t) for t in self.store.tasks(user["id"])])

    async def task_create(self, request: web.Request) -> web.Response:
        user = self.user(request)
        body = await read_json(request)
        if not self.limits(user)["tasks"]:
            raise ApiError(403, "plan_required", "Dein Plan enthält keine geplanten Aufgaben.")
        title = text_field(body, "title", "invalid_title", max_len=200)
        prompt = text_field(body, "prompt", "invalid_prompt", max_len=4000, required=False, default="")
        schedule = text_field(body, "schedule_text", "invalid_schedule_text", max_len=200, required=False,
                              default="")
        enabled = body.get("enabled", True)
        if not title.strip() or not isinstance(enabled, bool):
            raise ApiError(400, "invalid_title" if not title.strip() else "invalid_enabled")
        now = self.clock.now()
        task_id = self.store.add_task(user["id"], title.strip(), prompt, schedule, enabled, None, now)
        return web.json_response(self.task_json(self.store.task(user["id"], task_id)), status=201)

    async def task_patch(self, request: web.Request) -> web.Response:
        user = self.user(request)
        task_id = self.task_id(request, user)
        body = await read_json(request)
        enabled = body.get("enabled")
        if not isinstance(enabled, bool):
            raise ApiError(400, "invalid_enabled")
        self.store.set_task_enabled(user["id"], task_id, enabled)
        return web.Response(status=204)

    async def task_delete(self, request: web.Request) -> web.Response:
        user = self.user(request)
        self.store.delete_task(user["id"], self.task_id(request, user))
        return web.Response(status=204)

    async def task_result_create(self, request: web.Request) -> web.Response:
        """What a run of the task delivers; the scheduler of a full backend would post it."""
        user = self.user(request)
        task_id = self.task_id(request, user)
        body = await read_json(request)
        text = text_field(body, "text", "invalid_text", max_len=20000)
        task = self.store.task(user["id"], task_id)
        result_id = self.store.add_result(user["id"], task_id, task["title"], text, self.clock.now())
        row = self.store.db.execute("SELECT * FROM results WHERE id = ?", (result_id,)).fetchone()
        return web.json_response(self.result_json(row), status=201)

    async def results(self, request: web.Request) -> web.Response:
        user = self.user(request)
        now = self.clock.now()
        since = request.query.get("since")
        if since is None:
            since_t = now - 86400
        else:
            try:
                since_t = parse_iso(since)
            except (ValueError, OverflowError, OSError):
                raise ApiError(400, "invalid_since")
        rows = self.store.results_since(user["id"], since_t, now - RESULTS_CATCH_UP, RESULTS_LIMIT)
        return web.json_response([self.result_json(r) for r in rows])

    async def result_delivered(self, request: web.Request) -> web.Response:
        user = self.user(request)
        result_id = request.match_info["id"]
        if not _ID.fullmatch(result_id) or not self.store.mark_delivered(user["id"], result_id, self.clock.now()):
            raise ApiError(404, "not_found")
        return web.Response(status=204)

    async def demo_results(self) -> None:
        """Demo mode: each seeded task that is switched on delivers a result every `demo_interval` s."""
        turn = 0
        while True:
            await asyncio.sleep(min(self.config.demo_interval, 5.0))
            now = self.clock.now()
            for task in self.store.demo_tasks_due(now):
                self.store.add_result(task["user_id"], task["id"], task["title"],
                                      DEMO_RESULTS[turn % len(DEMO_RESULTS)], now)
                self.store.set_next_run(task["id"], now + self.config.demo_interval)
                turn += 1

    # ---- LiveKit's webhooks ------------------------------------------------------------------

    async def webhook(self, request: web.Request) -> web.Response:
        if not self.config.livekit:
            raise ApiError(404, "not_found")
        raw = await request.read()
        try:
            body = raw.decode("utf-8")
        except UnicodeDecodeError:
            raise ApiError(400, "invalid_utf8")
        auth = request.headers.get("Authorization", "")
        if auth.lower().startswith("bearer "):
            auth = auth[7:]
        receiver = api.WebhookReceiver(api.TokenVerifier(self.config.livekit_key, self.config.livekit_secret))
        try:
            event = receiver.receive(body, auth.strip())
        except ParseError:
            raise ApiError(400, "invalid_json")
        except Exception:
            raise ApiError(401, "invalid_signature")
        now = self.clock.now()
        if self.store.webhook_seen(event.id, now):
            return web.Response(status=200)
        at = float(event.created_at) if event.created_at > 0 else now
        room = event.room.name
        if event.event == "room_finished" and room:
            self.store.room_finished(room, at)
        elif event.event in ("participant_joined", "participant_left"):
            p = event.participant
            user = self.store.user(p.identity[5:]) if p.identity.startswith("user-") else None
            if user is not None and room and p.sid:
                if event.event == "participant_joined":
                    self.store.talk_joined(room, p.sid, user["id"], float(p.joined_at or at))
                else:
                    self.store.talk_left(room, p.sid, user["id"], float(p.joined_at or at), at)
        return web.Response(status=200)

    # ---- test-only switches ------------------------------------------------------------------

    async def add_fault(self, request: web.Request) -> web.Response:
        self.faults.items.append(fault_from(await read_json(request)))
        return web.json_response({"faults": len(self.faults.items)}, status=201)

    async def clear_faults(self, request: web.Request) -> web.Response:
        self.faults.items.clear()
        return web.Response(status=204)

    async def advance_clock(self, request: web.Request) -> web.Response:
        seconds = (await read_json(request)).get("advance_s")
        if not isinstance(seconds, (int, float)) or isinstance(seconds, bool) or not 0 <= seconds <= 10 * 365 * 86400:
            raise ApiError(400, "invalid_advance_s")
        self.clock.offset += seconds
        return web.json_response({"now": iso(self.clock.now())})

    async def test_plan(self, request: web.Request) -> web.Response:
        body = await read_json(request)
        email = email_value(body.get("email"))
        plan = body.get("plan")
        if plan not in PLANS:
            raise ApiError(400, "invalid_plan")
        self.store.set_plan(email, plan, self.clock.now())
        return web.Response(status=204)

    async def health(self, request: web.Request) -> web.Response:
        return web.json_response({"ok": True})

    # ---- middlewares -------------------------------------------------------------------------

    @web.middleware
    async def errors(self, request: web.Request, handler) -> web.StreamResponse:
        try:
            return await handler(request)
        except ApiError as e:
            return e.response()
        except PageError as e:
            return html(pages.message(e.title, e.text), status=e.status)
        except web.HTTPException as e:
            if e.status < 400:
                raise
            code = {404: "not_found", 405: "method_not_allowed", 413: "body_too_large"}.get(e.status, "bad_request")
            headers = {"Allow": e.headers["Allow"]} if "Allow" in e.headers else None
            return ApiError(e.status, code, headers=headers).response()
        except Exception:
            log.exception("unhandled error in %s %s", request.method, request.path)
            return ApiError(500, "internal_error").response()

    @web.middleware
    async def fault_switch(self, request: web.Request, handler) -> web.StreamResponse:
        if not request.path.startswith("/__test__/"):
            fault = self.faults.take(request.method, request.path)
            if fault is not None:
                return await fault.apply(request)
        return await handler(request)

    def app(self) -> web.Application:
        middlewares = [self.errors] + ([self.fault_switch] if self.config.test_faults else [])
        app = web.Application(client_max_size=MAX_BODY, middlewares=middlewares)
        r = app.router
        r.add_get("/healthz", self.health)
        r.add_post("/api/pello/auth/email/start", self.email_start)
        r.add_post("/api/pello/auth/email/verify", self.email_verify)
        r.add_get("/api/pello/auth/google/start", self.google_start)
        r.add_post("/api/pello/auth/google/consent", self.google_consent)
        r.add_post("/api/pello/logout", self.logout)
        r.add_get("/api/pello/me", self.me)
        r.add_post("/api/pello/livekit", self.livekit)
        r.add_get("/pello/upgrade", self.upgrade)
        r.add_get("/api/pello/integrations", self.integrations)
        r.add_get("/api/pello/integrations/google/start", self.integration_start)
        r.add_post("/api/pello/integrations/google/consent", self.integration_consent)
        r.add_delete("/api/pello/integrations/google", self.integration_delete)
        r.add_get("/api/pello/tasks", self.tasks)
        r.add_post("/api/pello/tasks", self.task_create)
        r.add_get("/api/pello/tasks/results", self.results)
        r.add_post("/api/pello/tasks/results/{id}/delivered", self.result_delivered)
        r.add_patch("/api/pello/tasks/{id}", self.task_patch)
        r.add_delete("/api/pello/tasks/{id}", self.task_delete)
        r.add_post("/api/pello/tasks/{id}/results", self.task_result_create)
        r.add_post("/livekit/webhook", self.webhook)
        if self.config.test_faults:
            r.add_post("/__test__/fault", self.add_fault)
            r.add_delete("/__test__/faults", self.clear_faults)
            r.add_post("/__test__/clock", self.advance_clock)
            r.add_post("/__test__/plan", self.test_plan)
        return app
