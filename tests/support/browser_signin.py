#!/usr/bin/env python3
"""A browser sign-in as a user goes through it, for tests: Debian's chromium, headless, loads one of the
backend's start pages, presses a button or follows a link on it, and when the page sends the browser to a
"tarvopello:" address, hands that address to the desktop entry's scheme handler exactly as the desktop
would (its Exec line with %u), then quits.

Driven over the DevTools protocol (aiohttp's WebSocket client). Reports JSON lines on stdout:
  {"event": "ready", "port": N}                  the browser is up (N: its DevTools port)
  {"event": "page", "title": T, "path": P}       the start page has loaded (the query is left out: it may
                                                  carry a token)
  {"event": "callback", "scheme": S, "host": H, "keys": [...]}   the browser was sent to the scheme;
                                                  only the names of the query items, never their values
  {"event": "handed_over", "exit_code": N}       the scheme handler ran and ended
  {"event": "error", "message": M}               then it exits with status 1
Without --press it waits, after the page event, for one line on stdin naming what to press; the end of
stdin makes it quit, so a test that goes away leaves no browser behind.
"""
import argparse
import asyncio
import base64
import configparser
import ctypes
import hashlib
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import urllib.parse

import aiohttp

# What can be pressed on the backend's start pages.
TARGETS = {
    "allow": "#allow",
    "deny": "button[value=deny]",
    "back": "a#back",
}


def emit(event: str, **fields) -> None:
    print(json.dumps({"event": event, **fields}), flush=True)


class Failure(Exception):
    pass


def spki_pin(cert_file: str) -> str:
    """base64 SHA-256 of the certificate's public key, for --ignore-certificate-errors-spki-list: the
    browser then accepts that one key, the local backend's, and still checks every other certificate."""
    pem = subprocess.run(["openssl", "x509", "-in", cert_file, "-pubkey", "-noout"],
                         check=True, capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=pem,
                         check=True, capture_output=True).stdout
    return base64.b64encode(hashlib.sha256(der).digest()).decode()


def exec_argv(entry_file: str, scheme: str, url: str) -> list[str]:
    """The command the desktop runs for a URL of `scheme`: the entry's Exec line, unquoted and with its
    field codes expanded (Desktop Entry Specification, "The Exec key")."""
    entry = configparser.ConfigParser(interpolation=None, strict=False)
    entry.optionxform = str
    with open(entry_file, encoding="utf-8") as f:
        entry.read_file(f)
    if not entry.has_section("Desktop Entry"):
        raise Failure(f"{entry_file} has no [Desktop Entry] group")
    group = entry["Desktop Entry"]
    mime_types = [m for m in group.get("MimeType", "").split(";") if m]
    if f"x-scheme-handler/{scheme}" not in mime_types:
        raise Failure(f"{entry_file} does not register x-scheme-handler/{scheme}")
    exec_line = group.get("Exec", "")
    # The value's own escapes first (\\ stands for one backslash), then the Exec quoting rules.
    exec_line = exec_line.replace("\\\\", "\\")
    words, word, quoted, in_word, i = [], "", False, False, 0
    while i < len(exec_line):
        c = exec_line[i]
        if quoted:
            if c == "\\" and i + 1 < len(exec_line) and exec_line[i + 1] in '"`$\\':
                word += exec_line[i + 1]
                i += 1
            elif c == '"':
                quoted = False
            else:
                word += c
        elif c == '"':
            quoted = in_word = True
        elif c in " \t":
            if in_word:
                words.append(word)
            word, in_word = "", False
        else:
            word += c
            in_word = True
        i += 1
    if quoted:
        raise Failure(f"unbalanced quotes in the Exec line of {entry_file}")
    if in_word:
        words.append(word)
    argv = []
    for w in words:
        if w in ("%u", "%U", "%f", "%F"):
            argv.append(url)
        elif w in ("%i", "%c", "%k"):
            continue  # icon, name and location of the entry: nothing a scheme handler needs here
        else:
            argv.append(w.replace("%%", "%"))
    if not argv or url not in argv:
        raise Failure(f"the Exec line of {entry_file} does not take a URL")
    return argv


class DevTools:
    """One WebSocket to the browser; commands to a page go with its session id (flat mode)."""

    def __init__(self, ws):
        self.ws = ws
        self.next_id = 0
        self.replies: dict[int, asyncio.Future] = {}
        self.listeners = []
        self.reader = asyncio.create_task(self.read())

    async def read(self):
        async for message in self.ws:
            if message.type != aiohttp.WSMsgType.TEXT:
                continue
            data = json.loads(message.data)
            if "id" in data:
                future = self.replies.pop(data["id"], None)
                if future and not future.done():
                    future.set_result(data)
            else:
                for listener in list(self.listeners):
                    listener(data)
        for future in self.replies.values():
            if not future.done():
                future.set_exception(Failure("the browser closed its DevTools connection"))

    async def call(self, method: str, params: dict | None = None, session: str | None = None) -> dict:
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        future = asyncio.get_running_loop().create_future()
        self.replies[self.next_id] = future
        await self.ws.send_str(json.dumps(message))
        reply = await asyncio.wait_for(future, 15)
        if "error" in reply:
            raise Failure(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})


async def evaluate(tools: DevTools, session: str, expression: str):
    result = await tools.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                   "awaitPromise": True}, session)
    if "exceptionDetails" in result:
        raise Failure(f"script failed: {result['exceptionDetails'].get('text')}")
    return result.get("result", {}).get("value")


async def loaded(tools: DevTools, session: str) -> str:
    """Waits until the navigated page has loaded; its title."""
    while True:
        state = await evaluate(tools, session, "[document.readyState, location.href, document.title]")
        if state and state[0] == "complete" and state[1] != "about:blank":
            return state[2]
        await asyncio.sleep(0.05)


async def press(tools: DevTools, session: str, target: str) -> None:
    """A real click: the mouse goes down and up over the middle of the element."""
    selector = TARGETS.get(target)
    if selector is None:
        raise Failure(f"nothing called {target!r} to press (known: {', '.join(TARGETS)})")
    box = await evaluate(tools, session, f"""(() => {{
        const e = document.querySelector({json.dumps(selector)});
        if (!e) return null;
        e.scrollIntoView({{block: "center"}});
        const r = e.getBoundingClientRect();
        return {{x: r.x + r.width / 2, y: r.y + r.height / 2}};
    }})()""")
    if not box:
        title = await evaluate(tools, session, "document.title")
        raise Failure(f"the page {title!r} has no {target!r} ({selector})")
    for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
        await tools.call("Input.dispatchMouseEvent", {"type": kind, "x": box["x"], "y": box["y"],
                                                      "button": "left", "clickCount": 1}, session)


async def type_into(tools: DevTools, session: str, field: str, text: str) -> None:
    found = await evaluate(tools, session, f"""(() => {{
        const e = document.getElementById({json.dumps(field)});
        if (!e) return false;
        e.focus(); e.select();
        return true;
    }})()""")
    if not found:
        raise Failure(f"the page has no field {field!r}")
    await tools.call("Input.insertText", {"text": text}, session)


class Stdin:
    """Lines from stdin as they come; None once it has ended."""

    def __init__(self):
        self.lines: asyncio.Queue = asyncio.Queue()
        self.closed = asyncio.Event()

    async def run(self):
        mode = os.fstat(0).st_mode
        # Only what the event loop can watch: a pipe, a socket or a terminal (not /dev/null or a file).
        if stat.S_ISFIFO(mode) or stat.S_ISSOCK(mode) or os.isatty(0):
            reader = asyncio.StreamReader()
            await asyncio.get_running_loop().connect_read_pipe(
                lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
            while line := await reader.readline():
                self.lines.put_nowait(line.decode(errors="replace").strip())
            self.closed.set()
        self.lines.put_nowait(None)


async def sign_in(args, browser_dir: str) -> str:
    stdin = Stdin()
    watcher = asyncio.create_task(stdin.run())
    work = asyncio.create_task(drive(args, browser_dir, stdin))
    # The end of a piped stdin means whoever started us has gone: quit at once, whatever step this is.
    ended = asyncio.create_task(stdin.closed.wait()) if stat.S_ISFIFO(os.fstat(0).st_mode) else None
    done, _ = await asyncio.wait([t for t in (work, ended) if t], return_when=asyncio.FIRST_COMPLETED)
    watcher.cancel()
    if work not in done:
        work.cancel()
        return ""
    if ended:
        ended.cancel()
    return work.result()


async def drive(args, browser_dir: str, stdin: Stdin) -> str:
    port_file = os.path.join(browser_dir, "DevToolsActivePort")
    for _ in range(600):
        if os.path.exists(port_file):
            lines = open(port_file).read().split("\n")
            if len(lines) >= 2 and lines[1]:
                break
        await asyncio.sleep(0.05)
    else:
        raise Failure("the browser did not open its DevTools port")
    port, path = lines[0].strip(), lines[1].strip()
    emit("ready", port=int(port))

    scheme = args.scheme.lower()
    async with aiohttp.ClientSession() as http, http.ws_connect(f"ws://127.0.0.1:{port}{path}",
                                                                max_msg_size=0) as ws:
        tools = DevTools(ws)
        target = await tools.call("Target.createTarget", {"url": "about:blank"})
        session = (await tools.call("Target.attachToTarget", {"targetId": target["targetId"],
                                                              "flatten": True}))["sessionId"]
        callback = asyncio.get_running_loop().create_future()

        def listen(event):
            if event.get("sessionId") != session:
                return
            method, params = event.get("method"), event.get("params", {})
            url = None
            # A server redirect shows as the request the browser would send next; a link or a script as a
            # requested navigation. Either way the browser leaves it to the scheme's handler.
            if method == "Network.requestWillBeSent":
                url = params.get("request", {}).get("url")
            elif method == "Page.frameRequestedNavigation":
                url = params.get("url")
            if url and urllib.parse.urlsplit(url).scheme.lower() == scheme and not callback.done():
                callback.set_result(url)

        tools.listeners.append(listen)
        await tools.call("Page.enable", session=session)
        await tools.call("Network.enable", session=session)
        navigation = await tools.call("Page.navigate", {"url": args.url}, session)
        if navigation.get("errorText"):
            raise Failure(f"the start page did not load: {navigation['errorText']}")
        title = await asyncio.wait_for(loaded(tools, session), args.timeout)
        emit("page", title=title, path=urllib.parse.urlsplit(args.url).path)

        if args.email is not None:
            await type_into(tools, session, "email", args.email)
        if args.name is not None:
            await type_into(tools, session, "name", args.name)
        what = args.press or await stdin.lines.get()
        if not what:
            return ""  # stdin ended: whoever started us is done with this browser
        await press(tools, session, what)
        try:
            url = await asyncio.wait_for(callback, args.timeout)
        except asyncio.TimeoutError:
            now = await evaluate(tools, session, "document.title + ' (' + location.pathname + ')'")
            raise Failure(f"pressing {what!r} did not lead to {scheme}: (still at {now})") from None
        parts = urllib.parse.urlsplit(url)
        emit("callback", scheme=parts.scheme, host=parts.hostname or "",
             keys=[k for k, _ in urllib.parse.parse_qsl(parts.query, keep_blank_values=True)])
        try:
            await tools.call("Browser.close")
        except Failure:
            pass
        return url


def die_with_us() -> None:
    """In the browser's process before it starts: a driver killed outright takes the browser along."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def stop_browser(process: subprocess.Popen) -> None:
    if process.poll() is not None:
        return
    # The browser's own children (zygote, renderers) share its process group.
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(5)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    except ProcessLookupError:
        pass


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("url", help="the start page")
    ap.add_argument("--press", choices=sorted(TARGETS), help="what to press once the page has loaded "
                    "(without it: one line on stdin)")
    ap.add_argument("--email", help="typed into the page's e-mail field first")
    ap.add_argument("--name", help="typed into the page's name field first")
    ap.add_argument("--handler", required=True, help="the desktop entry that handles the scheme")
    ap.add_argument("--scheme", default="tarvopello")
    ap.add_argument("--trust-cert", help="the server certificate (PEM) whose key the browser accepts")
    ap.add_argument("--browser", default=shutil.which("chromium") or "chromium")
    ap.add_argument("--timeout", type=float, default=30.0, help="seconds for each step")
    args = ap.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # through the clean-up below

    browser_dir = tempfile.mkdtemp(prefix="pello-browser-")
    command = [args.browser, "--headless=new", "--remote-debugging-port=0", f"--user-data-dir={browser_dir}",
               "--no-first-run", "--no-default-browser-check", "--disable-gpu", "--disable-extensions",
               "--disable-background-networking", "--disable-sync",
               # Keep the browser's own secrets out of the test desktop's keyring.
               "--password-store=basic", "about:blank"]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # the sandbox refuses to run as root
    try:
        if args.trust_cert:
            command.insert(1, f"--ignore-certificate-errors-spki-list={spki_pin(args.trust_cert)}")
        browser = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True,
                                   preexec_fn=die_with_us)
    except (OSError, subprocess.CalledProcessError) as e:
        emit("error", message=f"cannot start the browser: {e}")
        shutil.rmtree(browser_dir, ignore_errors=True)
        return 1
    try:
        url = asyncio.run(sign_in(args, browser_dir))
    except (Failure, OSError, aiohttp.ClientError, asyncio.TimeoutError) as e:
        emit("error", message=str(e) or type(e).__name__)
        return 1
    finally:
        stop_browser(browser)
        shutil.rmtree(browser_dir, ignore_errors=True)
    if not url:
        return 0
    try:
        argv = exec_argv(args.handler, urllib.parse.urlsplit(url).scheme.lower(), url)
        # The handler's output is not ours: stdout carries the events.
        handler = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=sys.stderr, timeout=args.timeout)
    except subprocess.TimeoutExpired:
        emit("error", message="the scheme handler did not end (no running instance took the URL?)")
        return 1
    except (Failure, OSError) as e:
        emit("error", message=f"the scheme handler could not run: {e}")
        return 1
    emit("handed_over", exit_code=handler.returncode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
