"""The backend's SQLite database: accounts, sessions, e-mail codes, integrations, tasks, results and
metered talk time. Parameterised SQL only. Every method runs synchronously on the event loop's thread;
each is one short transaction, so no two requests interleave inside one."""
import calendar
import hashlib
import json
import secrets
import sqlite3
import time

SCHEMA_VERSION = 1

SCHEMA = """
CREATE TABLE IF NOT EXISTS users(
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    name TEXT,
    avatar_url TEXT,
    plan TEXT NOT NULL,
    created_at REAL NOT NULL);
-- Only the SHA-256 of a session token is kept; the token itself exists only in the client.
CREATE TABLE IF NOT EXISTS sessions(
    token_hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    device_name TEXT,
    created_at REAL NOT NULL);
CREATE TABLE IF NOT EXISTS email_codes(
    email TEXT PRIMARY KEY,
    code_hash TEXT NOT NULL,
    salt TEXT NOT NULL,
    expires_at REAL NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS code_requests(email TEXT NOT NULL, at REAL NOT NULL);
CREATE INDEX IF NOT EXISTS code_requests_by_email ON code_requests(email, at);
-- A consent page handed out by a start URL; its nonce is single-use.
CREATE TABLE IF NOT EXISTS consents(
    nonce_hash TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    return_url TEXT NOT NULL,
    user_id TEXT,
    expires_at REAL NOT NULL);
CREATE TABLE IF NOT EXISTS integrations(
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    provider TEXT NOT NULL,
    services TEXT NOT NULL,
    connected_at REAL NOT NULL,
    PRIMARY KEY(user_id, provider));
CREATE TABLE IF NOT EXISTS tasks(
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    prompt TEXT NOT NULL,
    schedule_text TEXT NOT NULL,
    enabled INTEGER NOT NULL,
    next_run_at REAL,
    demo INTEGER NOT NULL DEFAULT 0,
    created_at REAL NOT NULL);
CREATE TABLE IF NOT EXISTS results(
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    task_id TEXT,
    task_title TEXT NOT NULL,
    text TEXT NOT NULL,
    created_at REAL NOT NULL,
    delivered_at REAL);
CREATE INDEX IF NOT EXISTS results_by_user ON results(user_id, created_at);
-- One row per stay of a user's participant in a room, from LiveKit's webhooks.
CREATE TABLE IF NOT EXISTS talk_sessions(
    room TEXT NOT NULL,
    participant_sid TEXT NOT NULL,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    started_at REAL NOT NULL,
    ended_at REAL,
    PRIMARY KEY(room, participant_sid));
CREATE INDEX IF NOT EXISTS talk_sessions_by_user ON talk_sessions(user_id, started_at);
-- LiveKit retries webhooks; an event is applied once.
CREATE TABLE IF NOT EXISTS webhook_events(id TEXT PRIMARY KEY, at REAL NOT NULL);
"""

# Monthly limits per plan: talk and dictation in minutes, computer actions as a count.
PLANS = {
    "free": {"talkMinutes": 30, "dictationMinutes": 60, "computerActions": 100,
             "integrations": False, "tasks": False},
    "pro": {"talkMinutes": 600, "dictationMinutes": 3000, "computerActions": 2000,
            "integrations": True, "tasks": True},
    "ultra": {"talkMinutes": 3000, "dictationMinutes": 15000, "computerActions": 10000,
              "integrations": True, "tasks": True},
}

GOOGLE_SERVICES = ["gmail", "calendar"]


def token_hash(token: str) -> str:
    return hashlib.sha256(token.encode("utf-8")).hexdigest()


def _code_hash(salt: str, code: str) -> str:
    return hashlib.sha256((salt + ":" + code).encode("utf-8")).hexdigest()


def period_start(now: float) -> float:
    """Start of the calendar month (UTC) that contains `now`: the billing period."""
    t = time.gmtime(now)
    return float(calendar.timegm((t.tm_year, t.tm_mon, 1, 0, 0, 0)))


class Store:
    def __init__(self, path: str) -> None:
        self.db = sqlite3.connect(path, isolation_level=None)
        self.db.row_factory = sqlite3.Row
        self.db.execute("PRAGMA foreign_keys = ON")
        self.db.execute("PRAGMA journal_mode = WAL")
        self.db.execute("PRAGMA synchronous = NORMAL")
        version = self.db.execute("PRAGMA user_version").fetchone()[0]
        if version > SCHEMA_VERSION:
            raise RuntimeError(f"the database {path} was written by a newer backend (schema {version})")
        self.db.executescript(SCHEMA)
        self.db.execute(f"PRAGMA user_version = {SCHEMA_VERSION}")

    def close(self) -> None:
        self.db.close()

    def _tx(self):
        return _Transaction(self.db)

    # ---- accounts and sessions ---------------------------------------------------------------

    def user_by_email(self, email: str):
        return self.db.execute("SELECT * FROM users WHERE email = ?", (email,)).fetchone()

    def user(self, user_id: str):
        return self.db.execute("SELECT * FROM users WHERE id = ?", (user_id,)).fetchone()

    def ensure_user(self, email: str, plan: str, now: float, name: str | None = None):
        """The account for `email`, created with `plan` when there is none. Returns (row, created)."""
        with self._tx():
            row = self.user_by_email(email)
            if row is not None:
                if name and not row["name"]:
                    self.db.execute("UPDATE users SET name = ? WHERE id = ?", (name, row["id"]))
                    row = self.user(row["id"])
                return row, False
            user_id = secrets.token_hex(8)
            self.db.execute("INSERT INTO users(id, email, name, plan, created_at) VALUES (?, ?, ?, ?, ?)",
                            (user_id, email, name, plan, now))
            return self.user(user_id), True

    def set_plan(self, email: str, plan: str, now: float) -> None:
        """Sets the plan of the account for `email`, creating the account if there is none."""
        with self._tx():
            self.ensure_user(email, plan, now)
            self.db.execute("UPDATE users SET plan = ? WHERE email = ?", (plan, email))

    def create_session(self, user_id: str, device_name: str | None, now: float) -> str:
        token = secrets.token_urlsafe(32)
        self.db.execute("INSERT INTO sessions(token_hash, user_id, device_name, created_at) VALUES (?, ?, ?, ?)",
                        (token_hash(token), user_id, device_name, now))
        return token

    def user_for_token(self, token: str):
        return self.db.execute(
            "SELECT users.* FROM sessions JOIN users ON users.id = sessions.user_id WHERE token_hash = ?",
            (token_hash(token),)).fetchone()

    def revoke(self, token: str) -> bool:
        return self.db.execute("DELETE FROM sessions WHERE token_hash = ?", (token_hash(token),)).rowcount > 0

    # ---- e-mail codes --------------------------------------------------------------------------

    def code_requests_since(self, email: str, since: float) -> list[float]:
        return [r[0] for r in self.db.execute(
            "SELECT at FROM code_requests WHERE email = ? AND at > ? ORDER BY at", (email, since))]

    def new_code(self, email: str, now: float, lifetime: float) -> str:
        """Records the request and replaces any earlier code for the address with a fresh one."""
        code = f"{secrets.randbelow(1_000_000):06d}"
        salt = secrets.token_hex(8)
        with self._tx():
            self.db.execute("DELETE FROM code_requests WHERE at < ?", (now - 86400,))
            self.db.execute("INSERT INTO code_requests(email, at) VALUES (?, ?)", (email, now))
            self.db.execute("INSERT OR REPLACE INTO email_codes(email, code_hash, salt, expires_at, attempts) "
                            "VALUES (?, ?, ?, ?, 0)", (email, _code_hash(salt, code), salt, now + lifetime))
        return code

    def drop_code(self, email: str) -> None:
        self.db.execute("DELETE FROM email_codes WHERE email = ?", (email,))

    def check_code(self, email: str, code: str, now: float, max_attempts: int) -> str:
        """"ok" (the code is used up), "missing", "expired", "wrong" or "voided" (too many wrong tries)."""
        with self._tx():
            row = self.db.execute("SELECT * FROM email_codes WHERE email = ?", (email,)).fetchone()
            if row is None:
                return "missing"
            if now >= row["expires_at"]:
                self.drop_code(email)
                return "expired"
            if secrets.compare_digest(_code_hash(row["salt"], code), row["code_hash"]):
                self.drop_code(email)
                return "ok"
            attempts = row["attempts"] + 1
            if attempts >= max_attempts:
                self.drop_code(email)
                return "voided"
            self.db.execute("UPDATE email_codes SET attempts = ? WHERE email = ?", (attempts, email))
            return "wrong"

    # ---- consent pages -------------------------------------------------------------------------

    def new_consent(self, kind: str, return_url: str, user_id: str | None, now: float, lifetime: float) -> str:
        nonce = secrets.token_urlsafe(24)
        with self._tx():
            self.db.execute("DELETE FROM consents WHERE expires_at < ?", (now,))
            self.db.execute("INSERT INTO consents(nonce_hash, kind, return_url, user_id, expires_at) "
                            "VALUES (?, ?, ?, ?, ?)", (token_hash(nonce), kind, return_url, user_id, now + lifetime))
        return nonce

    def take_consent(self, nonce: str, kind: str, now: float):
        """The consent for `nonce` if it is of `kind` and still valid; it cannot be used again."""
        with self._tx():
            row = self.db.execute("SELECT * FROM consents WHERE nonce_hash = ?", (token_hash(nonce),)).fetchone()
            if row is None:
                return None
            self.db.execute("DELETE FROM consents WHERE nonce_hash = ?", (row["nonce_hash"],))
            if row["kind"] != kind or row["expires_at"] < now:
                return None
            return row

    # ---- integrations --------------------------------------------------------------------------

    def integrations(self, user_id: str) -> dict[str, list[str]]:
        return {r["provider"]: json.loads(r["services"]) for r in self.db.execute(
            "SELECT provider, services FROM integrations WHERE user_id = ?", (user_id,))}

    def connect(self, user_id: str, provider: str, services: list[str], now: float) -> None:
        self.db.execute("INSERT OR REPLACE INTO integrations(user_id, provider, services, connected_at) "
                        "VALUES (?, ?, ?, ?)", (user_id, provider, json.dumps(services), now))

    def disconnect(self, user_id: str, provider: str) -> None:
        self.db.execute("DELETE FROM integrations WHERE user_id = ? AND provider = ?", (user_id, provider))

    # ---- tasks and results ---------------------------------------------------------------------

    def tasks(self, user_id: str):
        return self.db.execute("SELECT * FROM tasks WHERE user_id = ? ORDER BY created_at, rowid",
                               (user_id,)).fetchall()

    def task(self, user_id: str, task_id: str):
        return self.db.execute("SELECT * FROM tasks WHERE user_id = ? AND id = ?", (user_id, task_id)).fetchone()

    def add_task(self, user_id: str, title: str, prompt: str, schedule_text: str, enabled: bool,
                 next_run_at: float | None, now: float, demo: bool = False) -> str:
        task_id = secrets.token_hex(6)
        self.db.execute("INSERT INTO tasks(id, user_id, title, prompt, schedule_text, enabled, next_run_at, demo, "
                        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        (task_id, user_id, title, prompt, schedule_text, int(enabled), next_run_at, int(demo), now))
        return task_id

    def set_task_enabled(self, user_id: str, task_id: str, enabled: bool) -> bool:
        return self.db.execute("UPDATE tasks SET enabled = ? WHERE user_id = ? AND id = ?",
                               (int(enabled), user_id, task_id)).rowcount > 0

    def delete_task(self, user_id: str, task_id: str) -> bool:
        return self.db.execute("DELETE FROM tasks WHERE user_id = ? AND id = ?", (user_id, task_id)).rowcount > 0

    def demo_tasks_due(self, now: float):
        return self.db.execute("SELECT * FROM tasks WHERE demo = 1 AND enabled = 1 AND next_run_at <= ?",
                               (now,)).fetchall()

    def set_next_run(self, task_id: str, at: float | None) -> None:
        self.db.execute("UPDATE tasks SET next_run_at = ? WHERE id = ?", (at, task_id))

    def add_result(self, user_id: str, task_id: str | None, task_title: str, text: str, now: float) -> str:
        result_id = secrets.token_hex(8)
        self.db.execute("INSERT INTO results(id, user_id, task_id, task_title, text, created_at) "
                        "VALUES (?, ?, ?, ?, ?, ?)", (result_id, user_id, task_id, task_title, text, now))
        return result_id

    def results_since(self, user_id: str, since: float, oldest: float, limit: int):
        """Newest first: every result created at or after `since` (delivered elsewhere or not), and the
        undelivered ones since `oldest`, so a result missed by an earlier fetch still arrives."""
        return self.db.execute(
            "SELECT * FROM results WHERE user_id = ? AND (created_at >= ? OR (delivered_at IS NULL AND created_at >= ?)) "
            "ORDER BY created_at DESC, rowid DESC LIMIT ?", (user_id, since, oldest, limit)).fetchall()

    def mark_delivered(self, user_id: str, result_id: str, now: float) -> bool:
        with self._tx():
            row = self.db.execute("SELECT delivered_at FROM results WHERE user_id = ? AND id = ?",
                                  (user_id, result_id)).fetchone()
            if row is None:
                return False
            if row["delivered_at"] is None:
                self.db.execute("UPDATE results SET delivered_at = ? WHERE id = ?", (now, result_id))
            return True

    # ---- metered talk time ---------------------------------------------------------------------

    def talk_seconds(self, user_id: str, since: float, now: float) -> float:
        """Time in rooms from `since` on; a stay still open counts up to `now`."""
        row = self.db.execute(
            "SELECT COALESCE(SUM(MAX(0, COALESCE(ended_at, ?) - MAX(started_at, ?))), 0) FROM talk_sessions "
            "WHERE user_id = ? AND COALESCE(ended_at, ?) > ?", (now, since, user_id, now, since)).fetchone()
        return float(row[0])

    def webhook_seen(self, event_id: str, now: float) -> bool:
        """True if the event was applied before; records it otherwise."""
        if not event_id:
            return False
        with self._tx():
            self.db.execute("DELETE FROM webhook_events WHERE at < ?", (now - 7 * 86400,))
            return self.db.execute("INSERT OR IGNORE INTO webhook_events(id, at) VALUES (?, ?)",
                                   (event_id, now)).rowcount == 0

    def talk_joined(self, room: str, sid: str, user_id: str, at: float) -> None:
        with self._tx():
            # A stay whose "left" never came ends where the next one starts.
            self.db.execute("UPDATE talk_sessions SET ended_at = MAX(started_at, ?) "
                            "WHERE user_id = ? AND room = ? AND ended_at IS NULL", (at, user_id, room))
            self.db.execute("INSERT OR IGNORE INTO talk_sessions(room, participant_sid, user_id, started_at) "
                            "VALUES (?, ?, ?, ?)", (room, sid, user_id, at))

    def talk_left(self, room: str, sid: str, user_id: str, joined_at: float, at: float) -> None:
        with self._tx():
            self.db.execute("INSERT OR IGNORE INTO talk_sessions(room, participant_sid, user_id, started_at) "
                            "VALUES (?, ?, ?, ?)", (room, sid, user_id, min(joined_at, at)))
            self.db.execute("UPDATE talk_sessions SET ended_at = MAX(started_at, ?) "
                            "WHERE room = ? AND participant_sid = ? AND ended_at IS NULL", (at, room, sid))

    def room_finished(self, room: str, at: float) -> None:
        self.db.execute("UPDATE talk_sessions SET ended_at = MAX(started_at, ?) WHERE room = ? AND ended_at IS NULL",
                        (at, room))


class _Transaction:
    """BEGIN IMMEDIATE … COMMIT, or ROLLBACK on an exception; nested uses join the outer one."""

    def __init__(self, db: sqlite3.Connection) -> None:
        self.db = db
        self.outer = False

    def __enter__(self):
        if not self.db.in_transaction:
            self.db.execute("BEGIN IMMEDIATE")
            self.outer = True
        return self

    def __exit__(self, kind, value, tb):
        if self.outer:
            self.db.execute("ROLLBACK" if kind else "COMMIT")
        return False
