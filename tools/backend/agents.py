"""Keeps the scripted agent (tools/agent/agent.py --demo) in each user's room: one process per room,
started on the first request for room credentials and started again once it has left or died."""
import asyncio
import ctypes
import json
import logging
import os
import pathlib
import shutil
import signal
import sys
import tempfile

log = logging.getLogger("backend.agents")

AGENT_SCRIPT = pathlib.Path(__file__).resolve().parent.parent / "agent" / "agent.py"


def _die_with_parent() -> None:
    """In the child: SIGTERM when the backend dies, even by SIGKILL, so no agent outlives it."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


class _Agent:
    def __init__(self, room: str, process: asyncio.subprocess.Process, log_path: pathlib.Path) -> None:
        self.room = room
        self.process = process
        self.log_path = log_path
        self.ready = asyncio.get_running_loop().create_future()
        # A failure nobody waits for any more is no error of its own.
        self.ready.add_done_callback(lambda f: f.cancelled() or f.exception())
        self.gone = False
        self.reader: asyncio.Task | None = None

    @property
    def alive(self) -> bool:
        return not self.gone and self.process.returncode is None


class DemoAgents:
    def __init__(self, url: str, key: str, secret: str, python: str = sys.executable,
                 script: pathlib.Path = AGENT_SCRIPT, ready_timeout: float = 10.0) -> None:
        # Below Pello's 15 s request time-out: a slow agent must not cost the user the room token.
        self.env = dict(os.environ, LIVEKIT_URL=url, LIVEKIT_API_KEY=key, LIVEKIT_API_SECRET=secret)
        self.env.pop("LIVEKIT_TOKEN", None)
        self.python = python
        self.script = script
        self.ready_timeout = ready_timeout
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="pello-backend-agents-"))
        self.agents: dict[str, _Agent] = {}
        self.locks: dict[str, asyncio.Lock] = {}

    async def ensure(self, room: str) -> bool:
        """Makes sure an agent is in `room`; True once it has joined."""
        lock = self.locks.setdefault(room, asyncio.Lock())
        async with lock:
            agent = self.agents.get(room)
            if agent is not None and agent.alive:
                return True
            if agent is not None:
                await self._stop(agent)
            agent = await self._start(room)
            self.agents[room] = agent
            try:
                await asyncio.wait_for(asyncio.shield(agent.ready), self.ready_timeout)
                log.info("demo agent joined room %s (pid %d)", room, agent.process.pid)
                return True
            except (asyncio.TimeoutError, RuntimeError) as e:
                tail = agent.log_path.read_text(errors="replace")[-2000:]
                log.error("demo agent for room %s did not join (%s); its log ends with:\n%s", room,
                          e or "timeout", tail)
                await self._stop(agent)
                return False

    async def _start(self, room: str) -> _Agent:
        files = self.dir / room
        files.mkdir(parents=True, exist_ok=True)
        log_path = self.dir / f"{room}.log"
        with open(log_path, "ab") as err:
            process = await asyncio.create_subprocess_exec(
                self.python, str(self.script), "--demo", "--room", room, "--identity", "agent",
                "--files", str(files), stdin=asyncio.subprocess.DEVNULL, stdout=asyncio.subprocess.PIPE,
                stderr=err, env=self.env, preexec_fn=_die_with_parent)
        agent = _Agent(room, process, log_path)
        agent.reader = asyncio.ensure_future(self._read(agent))
        return agent

    async def _read(self, agent: _Agent) -> None:
        # Its events must be read even when nobody wants them, or the pipe fills and it stalls.
        async for line in agent.process.stdout:
            try:
                event = json.loads(line).get("event")
            except (ValueError, AttributeError):
                continue
            if event == "ready" and not agent.ready.done():
                agent.ready.set_result(True)
            elif event in ("connect_failed", "disconnected", "exited"):
                agent.gone = True
                if not agent.ready.done():
                    agent.ready.set_exception(RuntimeError(event))
        agent.gone = True
        if not agent.ready.done():
            agent.ready.set_exception(RuntimeError("exited"))

    async def _stop(self, agent: _Agent) -> None:
        if agent.process.returncode is None:
            agent.process.terminate()
            try:
                await asyncio.wait_for(agent.process.wait(), 5)
            except asyncio.TimeoutError:
                agent.process.kill()
                await agent.process.wait()
        if agent.reader is not None:
            agent.reader.cancel()

    async def close(self) -> None:
        await asyncio.gather(*(self._stop(a) for a in self.agents.values()), return_exceptions=True)
        self.agents.clear()
        shutil.rmtree(self.dir, ignore_errors=True)
