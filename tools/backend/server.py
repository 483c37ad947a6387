#!/usr/bin/env python3
"""Pello's local backend: the account service over HTTPS with JSON, for the tests, the demo and for
people who host Pello themselves. Not a production service of the maker.

usage: server.py --db PATH --cert PEM --key PEM [--host 127.0.0.1] [--port 8443]
                 [--smtp HOST:PORT [--smtp-starttls] [--mail-from ADDR]]
                 [--livekit-url URL] [--livekit-key KEY] [--livekit-secret-file PATH] [--spawn-agent]
                 [--demo] [--demo-interval S] [--default-plan PLAN] [--test-faults] [--log-level LEVEL]
       server.py --db PATH --set-plan EMAIL PLAN

Once it listens it prints one line to stdout, {"event": "ready", "port": N, "url": "https://…"}, and
nothing else there; logs go to stderr. --port 0 picks a free port. SIGTERM or SIGINT stop it, and so
does the end of stdin when stdin is a pipe (a test rig that crashed).

Secrets stay off the command line (process listings show it): the LiveKit secret comes from
LIVEKIT_API_SECRET or --livekit-secret-file, SMTP credentials from PELLO_SMTP_USER/PELLO_SMTP_PASSWORD.
LIVEKIT_URL and LIVEKIT_API_KEY are read when the options are not given. Without --smtp a sign-in code
is printed to stderr (the demo); nothing else ever logs a code or a token.

--test-faults adds test-only endpoints (never use it elsewhere):
  POST   /__test__/fault   {"path", "method"?, "status"?, "body"?, "content_type"?, "hang"?, "hang_s"?,
                            "drop"?, "delay_ms"?, "times"? (default 1, 0 = until cleared)}
  DELETE /__test__/faults  clears them
  POST   /__test__/clock   {"advance_s": N} moves the server's clock forward (code expiry, rate limits)
  POST   /__test__/plan    {"email", "plan"} sets an account's plan
"""
import argparse
import asyncio
import json
import logging
import os
import pathlib
import signal
import ssl
import stat
import sys
import time

from aiohttp import web

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import mailer  # noqa: E402
from app import AccessLogger, Backend, Config  # noqa: E402
from store import PLANS, Store  # noqa: E402

log = logging.getLogger("backend")


def parse_args(argv=None) -> argparse.Namespace:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--db", required=True, help="SQLite database file (created if missing)")
    ap.add_argument("--set-plan", nargs=2, metavar=("EMAIL", "PLAN"),
                    help="set the plan of an account (created if missing) and exit")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8443, help="0 picks a free port")
    ap.add_argument("--cert", help="server certificate chain (PEM)")
    ap.add_argument("--key", help="server private key (PEM)")
    ap.add_argument("--smtp", metavar="HOST:PORT", help="mail server for sign-in codes")
    ap.add_argument("--smtp-starttls", action="store_true")
    ap.add_argument("--mail-from", default="Pello <no-reply@localhost>")
    ap.add_argument("--livekit-url", default=os.environ.get("LIVEKIT_URL"))
    ap.add_argument("--livekit-key", default=os.environ.get("LIVEKIT_API_KEY"))
    ap.add_argument("--livekit-secret-file", help="file holding the LiveKit API secret")
    ap.add_argument("--spawn-agent", action="store_true",
                    help="keep the scripted demo agent (tools/agent/agent.py --demo) in each user's room")
    ap.add_argument("--demo", action="store_true",
                    help="new accounts get the Pro plan and two sample tasks; one delivers a result now and then")
    ap.add_argument("--demo-interval", type=float, default=180.0, help="seconds between demo results")
    ap.add_argument("--default-plan", choices=sorted(PLANS), help="plan of new accounts (free; pro with --demo)")
    ap.add_argument("--google-email", default="demo@example.com", help="preset on the Google sign-in page")
    ap.add_argument("--test-faults", action="store_true", help="add the test-only endpoints under /__test__/")
    ap.add_argument("--log-level", default="info", choices=["debug", "info", "warning", "error"])
    args = ap.parse_args(argv)
    if args.set_plan is None and (not args.cert or not args.key):
        ap.error("--cert and --key are required: the backend speaks HTTPS only")
    if args.set_plan is not None and args.set_plan[1] not in PLANS:
        ap.error(f"unknown plan {args.set_plan[1]!r} (known: {', '.join(sorted(PLANS))})")
    if not 0 <= args.port <= 65535:
        ap.error("--port must be 0…65535")
    if args.demo_interval <= 0:
        ap.error("--demo-interval must be positive")
    return args


def config_from(args: argparse.Namespace) -> Config:
    smtp = None
    if args.smtp:
        host, sep, port = args.smtp.rpartition(":")
        if not sep or not host or not port.isdigit():
            raise SystemExit("--smtp expects HOST:PORT")
        smtp = mailer.SmtpConfig(host=host.strip("[]"), port=int(port), sender=args.mail_from,
                                 starttls=args.smtp_starttls, user=os.environ.get("PELLO_SMTP_USER"),
                                 password=os.environ.get("PELLO_SMTP_PASSWORD"))
    secret = os.environ.get("LIVEKIT_API_SECRET")
    if args.livekit_secret_file:
        secret = pathlib.Path(args.livekit_secret_file).read_text().strip()
    config = Config(smtp=smtp, livekit_url=args.livekit_url, livekit_key=args.livekit_key, livekit_secret=secret,
                    default_plan=args.default_plan or ("pro" if args.demo else "free"), demo=args.demo,
                    demo_interval=args.demo_interval, google_email=args.google_email,
                    test_faults=args.test_faults)
    if (args.livekit_url or args.spawn_agent) and not config.livekit:
        raise SystemExit("LiveKit needs a URL, a key and a secret (--livekit-url, --livekit-key, "
                         "LIVEKIT_API_SECRET or --livekit-secret-file)")
    return config


def tls_context(cert: str, key: str) -> ssl.SSLContext:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(cert, key)
    return context


async def serve(args: argparse.Namespace, config: Config, store: Store) -> None:
    backend = Backend(store=store, config=config)
    if args.spawn_agent:
        from agents import DemoAgents
        backend.agents = DemoAgents(config.livekit_url, config.livekit_key, config.livekit_secret)
    runner = web.AppRunner(backend.app(), access_log_class=AccessLogger, shutdown_timeout=2.0,
                           handle_signals=False)
    try:
        context = tls_context(args.cert, args.key)
    except (OSError, ssl.SSLError) as e:
        raise SystemExit(f"cannot load the certificate or key: {e}")
    await runner.setup()
    try:
        await web.TCPSite(runner, args.host, args.port, ssl_context=context).start()
    except OSError as e:
        await runner.cleanup()
        raise SystemExit(f"cannot listen on {args.host}:{args.port}: {e.strerror or e}")
    port = runner.addresses[0][1]
    host = f"[{args.host}]" if ":" in args.host else args.host
    demo = asyncio.ensure_future(backend.demo_results()) if config.demo else None
    if config.smtp is None:
        log.warning("no --smtp: sign-in codes are printed here")
    if config.test_faults:
        log.warning("test-only endpoints under /__test__/ are on")
    log.info("listening on https://%s:%d", host, port)
    print(json.dumps({"event": "ready", "port": port, "url": f"https://{host}:{port}"}), flush=True)

    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    # Started by a test rig through a pipe: stop when the rig's end closes, so a crashed test leaves
    # no server behind. A terminal or /dev/null as stdin is left alone.
    if stat.S_ISFIFO(os.fstat(0).st_mode):
        loop.add_reader(0, lambda: os.read(0, 4096) or stop.set())
    await stop.wait()
    if demo is not None:
        demo.cancel()
    await runner.cleanup()
    if backend.agents is not None:
        await backend.agents.close()


def main(argv=None) -> int:
    args = parse_args(argv)
    logging.basicConfig(level=args.log_level.upper(), stream=sys.stderr,
                        format="%(asctime)s %(levelname)s %(name)s: %(message)s")
    if args.db != ":memory:":
        pathlib.Path(args.db).parent.mkdir(parents=True, exist_ok=True)
    store = Store(args.db)
    try:
        if args.set_plan:
            store.set_plan(args.set_plan[0].strip().lower(), args.set_plan[1], time.time())
            print(f"plan of {args.set_plan[0]}: {args.set_plan[1]}", file=sys.stderr)
            return 0
        asyncio.run(serve(args, config_from(args), store))
    finally:
        store.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
