#!/usr/bin/env python3
"""A local SMTP sink for tests: accepts every mail on loopback and keeps it.

In a test process: `sink = Sink(); sink.start(); … sink.wait_for(lambda m: m.to == [addr]); sink.stop()`.
As a process: `smtp_sink.py [--host 127.0.0.1] [--port 0]` prints {"event": "ready", "port": N} and then
one line {"event": "mail", "from", "to": [...], "subject", "body"} per mail on stdout; it stops on
SIGTERM, or when its stdin is a pipe that closes.
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import signal
import stat
import sys
import threading
import time
from dataclasses import dataclass

from aiosmtpd.smtp import SMTP


@dataclass
class Mail:
    sender: str
    to: list[str]
    subject: str
    body: str

    def json(self) -> dict:
        return {"event": "mail", "from": self.sender, "to": self.to, "subject": self.subject, "body": self.body}


def parse(sender: str, to: list[str], data: bytes) -> Mail:
    msg = email.message_from_bytes(data, policy=email.policy.default)
    part = msg.get_body(preferencelist=("plain",)) if msg.is_multipart() else msg
    return Mail(sender, [t.lower() for t in to], str(msg.get("Subject", "")), part.get_content() if part else "")


class _Handler:
    def __init__(self, on_mail) -> None:
        self.on_mail = on_mail

    async def handle_DATA(self, server, session, envelope):
        self.on_mail(parse(envelope.mail_from, list(envelope.rcpt_tos), envelope.content))
        return "250 OK"


class Sink:
    """The sink on its own event loop in a background thread."""

    def __init__(self, host: str = "127.0.0.1", port: int = 0) -> None:
        self.host, self.port = host, port
        self.mails: list[Mail] = []
        self._cond = threading.Condition()
        self._loop = asyncio.new_event_loop()
        self._thread = threading.Thread(target=self._loop.run_forever, daemon=True)
        self._server = None

    def _add(self, mail: Mail) -> None:
        with self._cond:
            self.mails.append(mail)
            self._cond.notify_all()

    def start(self) -> int:
        self._thread.start()
        future = asyncio.run_coroutine_threadsafe(self._loop.create_server(
            lambda: SMTP(_Handler(self._add), hostname="pello-sink"), self.host, self.port), self._loop)
        self._server = future.result(10)
        self.port = self._server.sockets[0].getsockname()[1]
        return self.port

    def stop(self) -> None:
        if self._server is not None:
            self._loop.call_soon_threadsafe(self._server.close)
        self._loop.call_soon_threadsafe(self._loop.stop)
        self._thread.join(5)

    def mails_to(self, address: str) -> list[Mail]:
        with self._cond:
            return [m for m in self.mails if address.lower() in m.to]

    def wait_count(self, address: str, count: int, timeout: float = 10.0) -> list[Mail]:
        """The mails to `address` once there are `count` of them (fewer when `timeout` passes first)."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                mails = [m for m in self.mails if address.lower() in m.to]
                left = deadline - time.monotonic()
                if len(mails) >= count or left <= 0:
                    return mails
                self._cond.wait(left)

    def wait_for(self, match, timeout: float = 10.0) -> Mail | None:
        """The first mail that `match` accepts, waiting up to `timeout` seconds for it."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for mail in self.mails:
                    if match(mail):
                        return mail
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(left)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    args = ap.parse_args()

    async def run() -> None:
        loop = asyncio.get_running_loop()

        def report(mail: Mail) -> None:
            print(json.dumps(mail.json(), ensure_ascii=False), flush=True)

        server = await loop.create_server(lambda: SMTP(_Handler(report), hostname="pello-sink"), args.host, args.port)
        print(json.dumps({"event": "ready", "port": server.sockets[0].getsockname()[1]}), flush=True)
        stop = asyncio.Event()
        for sig in (signal.SIGTERM, signal.SIGINT):
            loop.add_signal_handler(sig, stop.set)
        # Driven through a pipe, stop when the driver's end closes, so a crashed test leaves no sink behind.
        if stat.S_ISFIFO(os.fstat(0).st_mode):
            loop.add_reader(0, lambda: os.read(0, 4096) or stop.set())
        await stop.wait()
        server.close()

    asyncio.run(run())
    return 0


if __name__ == "__main__":
    sys.exit(main())
