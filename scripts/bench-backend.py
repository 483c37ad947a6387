#!/usr/bin/env python3
"""Load check of the local backend: CLIENTS concurrent clients, each signed in to an account of its own
and on its own kept-alive TLS connection, ask GET /api/pello/me back to back for SECONDS seconds.

usage: scripts/test-env.sh .cache/venv-*/bin/python scripts/bench-backend.py [--clients 50] [--seconds 20]

Loopback only: it refuses to run outside the test desktop's network namespace. It starts its own
backend (tools/backend/server.py, log level warning) and SMTP sink and stops both; the load generator is
this process, separate from the server. Prints one summary line as JSON to stdout and a readable one
to stderr; exits 1 when a request failed.
"""
import argparse
import asyncio
import json
import os
import pathlib
import re
import ssl
import statistics
import subprocess
import sys
import tempfile
import time

import aiohttp

ROOT = pathlib.Path(__file__).resolve().parents[1]
TLS = pathlib.Path(os.environ.get("PELLO_BACKEND_TLS_DIR") or ROOT / ".cache" / "backend-tls")
sys.path.insert(0, str(ROOT / "tools" / "backend"))

from smtp_sink import Sink  # noqa: E402


def start_backend(db: pathlib.Path, smtp_port: int) -> tuple[subprocess.Popen, int]:
    process = subprocess.Popen(
        [sys.executable, str(ROOT / "tools" / "backend" / "server.py"), "--db", str(db), "--port", "0",
         "--cert", str(TLS / "server.pem"), "--key", str(TLS / "server.key"), "--smtp", f"127.0.0.1:{smtp_port}",
         "--log-level", "warning"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    line = process.stdout.readline()
    if not line:
        raise SystemExit("the backend did not start")
    return process, json.loads(line)["port"]


def cpu_seconds(pid: int) -> float:
    """User and system CPU time of a process so far."""
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


async def sign_in(session: aiohttp.ClientSession, base: str, sink: Sink, email: str) -> str:
    async with session.post(f"{base}/api/pello/auth/email/start", json={"email": email}) as r:
        assert r.status == 204, await r.text()
    mail = await asyncio.to_thread(sink.wait_count, email, 1)
    code = re.search(r"\b(\d{6})\b", mail[0].body).group(1)
    async with session.post(f"{base}/api/pello/auth/email/verify",
                            json={"email": email, "code": code, "deviceName": "bench"}) as r:
        return (await r.json())["token"]


async def client(port: int, context: ssl.SSLContext, token: str, until: float, latencies: list, errors: list):
    """One kept-alive connection, requests back to back. Plain asyncio streams: aiohttp's client costs
    several times what the server spends on a request, and the load generator shares the machine."""
    request = (f"GET /api/pello/me HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nAuthorization: Bearer {token}\r\n"
               "Accept: application/json\r\n\r\n").encode()
    reader = writer = None
    while time.perf_counter() < until:
        started = time.perf_counter()
        try:
            if writer is None:
                reader, writer = await asyncio.open_connection("127.0.0.1", port, ssl=context,
                                                               server_hostname="127.0.0.1")
            writer.write(request)
            head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 15)
            status = int(head.split(b" ", 2)[1])
            length = int(re.search(rb"(?i)\r\ncontent-length: *(\d+)", head).group(1))
            body = await reader.readexactly(length)
        except (OSError, asyncio.IncompleteReadError, asyncio.LimitOverrunError, asyncio.TimeoutError,
                AttributeError, ValueError) as e:
            errors.append(type(e).__name__)
            if writer is not None:
                writer.close()
            reader = writer = None
            continue
        if status != 200 or b'"account"' not in body:
            errors.append(status)
            continue
        latencies.append(time.perf_counter() - started)
    if writer is not None:
        writer.close()


async def run(args) -> dict:
    context = ssl.create_default_context(cafile=str(TLS / "ca.pem"))
    sink = Sink()
    sink.start()
    with tempfile.TemporaryDirectory(prefix="pello-bench-backend-") as work:
        process, port = start_backend(pathlib.Path(work) / "backend.sqlite3", sink.port)
        base = f"https://127.0.0.1:{port}"
        try:
            async with aiohttp.ClientSession(connector=aiohttp.TCPConnector(ssl=context)) as session:
                tokens = [await sign_in(session, base, sink, f"bench{i}@example.com") for i in range(args.clients)]
            latencies, errors = [], []
            cpu_before = cpu_seconds(process.pid)
            started = time.perf_counter()
            until = started + args.seconds
            await asyncio.gather(*(client(port, context, t, until, latencies, errors) for t in tokens))
            elapsed = time.perf_counter() - started
            server_cpu = cpu_seconds(process.pid) - cpu_before
        finally:
            process.terminate()
            process.wait(10)
            sink.stop()
    latencies.sort()

    def pct(p: float) -> float:
        return round(latencies[min(len(latencies) - 1, int(p * len(latencies)))] * 1000, 2) if latencies else 0.0
    return {"clients": args.clients, "seconds": round(elapsed, 1), "requests": len(latencies), "errors": len(errors),
            "rps": round(len(latencies) / elapsed), "p50_ms": pct(0.50), "p95_ms": pct(0.95), "p99_ms": pct(0.99),
            "max_ms": pct(1.0), "mean_ms": round(statistics.fmean(latencies) * 1000, 2) if latencies else 0.0,
            "server_cpu_ms_per_request": round(server_cpu * 1000 / max(1, len(latencies)), 3),
            "load_average": os.getloadavg()[0]}


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--clients", type=int, default=50)
    ap.add_argument("--seconds", type=float, default=20)
    args = ap.parse_args()
    if os.environ.get("PELLO_IN_NETNS") != "1":
        print("run it inside the test namespace: scripts/test-env.sh .cache/venv-*/bin/python "
              "scripts/bench-backend.py", file=sys.stderr)
        return 2
    if not 1 <= args.clients <= 500 or not 0 < args.seconds <= 120:
        print("--clients 1…500, --seconds up to 120", file=sys.stderr)
        return 2
    result = asyncio.run(run(args))
    print(json.dumps(result))
    print(f"{result['clients']} clients, {result['seconds']} s: {result['requests']} requests "
          f"({result['rps']}/s), {result['errors']} errors; p50 {result['p50_ms']} ms, p95 {result['p95_ms']} ms, "
          f"p99 {result['p99_ms']} ms, max {result['max_ms']} ms; server CPU {result['server_cpu_ms_per_request']} ms "
          f"per request; load average {result['load_average']:.1f}", file=sys.stderr)
    return 1 if result["errors"] else 0


if __name__ == "__main__":
    sys.exit(main())
