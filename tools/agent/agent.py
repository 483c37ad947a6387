#!/usr/bin/env python3
"""Scripted agent: a test peer and demo tool on LiveKit's Python SDK, not product code.

Joins a room as an agent-kind participant and plays the agent's side of Pello's protocol, step by
step as told on stdin. Control: one JSON object per line on stdin, {"cmd": ..., "id": ...}; every
command is answered by {"event": "done", "id": ..., "ok": true|false, ...} ("message" on failure).
Everything it observes is reported as one JSON object per line on stdout; stdout carries nothing
else (the SDK's logs and any native output go to stderr).

Commands (fields; extra fields of the "done" answer after ->):
  register_rpc    method | methods[], reply | replies[] (used in order) | error{code,message}, delay_ms
  perform_rpc     destination, method, payload, timeout_ms -> response, arrival; or ok=false with code, message
  send_text       topic, text | chunks[] + chunk_delay_ms, attributes{}, destinations[], leave_open
                  -> stream_id
  send_bytes      topic, data_b64 | path, name, mime_type, attributes{} -> stream_id, size
  publish_data    topic, payload (text, or JSON that is sent as its text), reliable
  set_attributes  attributes{}
  publish_audio   wav (16-bit PCM, any rate) -> seconds; publishes a microphone track on first use
  speak           text, voice (espeak-ng, default "de") -> seconds
  audio_level     window_ms -> rms (0..1), frames, total_frames: what it hears from the others
  participants    -> participants[{identity, kind, attributes, tracks[{sid, kind, source, muted}]}]
  quit            leaves the room and exits
Events: ready{identity, room, participants[]}, connect_failed, participant_connected{identity, kind,
attributes}, participant_disconnected, attributes_changed{identity, attributes, changed},
rpc_invoked{method, caller, payload, request_id, response_timeout_ms, arrival}, text_stream{topic, id,
sender, attributes, text, chunks, arrival}, byte_stream{topic, id, sender, name, mime_type, attributes, size,
path, arrival}, data{topic, payload, size, sender}, track_subscribed{identity, sid, kind}, connection_state,
reconnecting, reconnected, disconnected{reason}, exited.

Every event carries "at_ms", the time it was written on the system's monotonic clock in milliseconds.
"arrival" numbers RPC calls, text and byte streams and the responses to perform_rpc in the order they reached
the agent (a stream counts when its header arrives; its event comes once it is read to the end).

Connection: LIVEKIT_URL and LIVEKIT_TOKEN; or LIVEKIT_URL, LIVEKIT_API_KEY, LIVEKIT_API_SECRET and
--room/--identity to mint its own agent-kind token. Secrets never go on the command line.
--demo answers Pello on its own (typed "lk.chat" questions and "pello.turn.end") with a German reply,
draws on the whiteboard or shows pins when a typed question asks about the board or mail, narrates a short
tour on "pello.onboarding.tour", and keeps running after stdin ends until SIGTERM.
"""
import argparse
import asyncio
import base64
import itertools
import json
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import time
import wave
from collections import deque

# Keep fd 1 for our events only: the SDK and the native library may write to stdout.
_events = os.fdopen(os.dup(1), "w", buffering=1, encoding="utf-8")
os.dup2(2, 1)
sys.stdout = sys.stderr

import numpy as np  # noqa: E402  (a dependency of the SDK)
from livekit import rtc  # noqa: E402

SAMPLE_RATE = 48000
KINDS = {
    rtc.ParticipantKind.PARTICIPANT_KIND_STANDARD: "standard",
    rtc.ParticipantKind.PARTICIPANT_KIND_AGENT: "agent",
    rtc.ParticipantKind.PARTICIPANT_KIND_INGRESS: "ingress",
    rtc.ParticipantKind.PARTICIPANT_KIND_EGRESS: "egress",
    rtc.ParticipantKind.PARTICIPANT_KIND_SIP: "sip",
}
# Methods Pello calls on its agent; the demo answers all of them.
PELLO_METHODS = ["pello.turn.start", "pello.turn.end", "pello.turn.cancel", "pello.dictate.start",
                 "pello.dictate.end", "pello.stop", "pello.settings", "pello.preview", "pello.voices",
                 "pello.onboarding.tour"]


_arrivals = itertools.count(1)

# What the demo draws on the whiteboard: boxes, arrows, a circle, text and a path, in board fractions.
DEMO_SKETCH = [
    {"type": "rect", "x": 0.04, "y": 0.08, "w": 0.26, "h": 0.2},
    {"type": "text", "x": 0.07, "y": 0.12, "text": "Frage", "size": 1.2},
    {"type": "arrow", "x1": 0.33, "y1": 0.18, "x2": 0.45, "y2": 0.18},
    {"type": "rect", "x": 0.48, "y": 0.08, "w": 0.26, "h": 0.2},
    {"type": "text", "x": 0.51, "y": 0.12, "text": "Pello", "size": 1.2},
    {"type": "circle", "x": 0.88, "y": 0.18, "r": 0.08, "color": "green"},
    {"type": "text", "x": 0.83, "y": 0.13, "text": "Antwort", "color": "green"},
    {"type": "path", "points": [[0.06, 0.5], [0.25, 0.45], [0.45, 0.52], [0.65, 0.46], [0.85, 0.5]],
     "color": "orange"},
    {"type": "text", "x": 0.06, "y": 0.62, "text": "Der Demo-Agent zeichnet mit.", "color": "red"},
]


def emit(event: str, **fields) -> None:
    # "at_ms": when the event happened, on the system's monotonic clock (CLOCK_MONOTONIC), which the
    # benchmarks read too.
    _events.write(json.dumps({"event": event, "at_ms": time.monotonic() * 1000, **fields}, ensure_ascii=False) + "\n")
    _events.flush()


def participant_json(p: rtc.Participant) -> dict:
    return {"identity": p.identity, "kind": KINDS.get(p.kind, "other"), "attributes": dict(p.attributes)}


def tracks_json(p: rtc.Participant) -> list:
    """The tracks a participant has published now (an unpublished one is gone from the list)."""
    return [{"sid": pub.sid, "kind": "audio" if pub.kind == rtc.TrackKind.KIND_AUDIO else "video",
             "source": rtc.TrackSource.Name(pub.source), "muted": pub.muted}
            for pub in p.track_publications.values()]


class CommandError(Exception):
    def __init__(self, message: str, **fields) -> None:
        super().__init__(message)
        self.fields = fields


class _AnyTopic(dict):
    """Stream handlers for every topic: the SDK looks a handler up by exact topic only."""

    def __init__(self, handler) -> None:
        super().__init__()
        self._handler = handler

    def get(self, topic, default=None):
        return self._handler


class Agent:
    def __init__(self, args: argparse.Namespace) -> None:
        self.args = args
        # The room binds to the running event loop, so it is made inside it.
        self.room = rtc.Room(loop=asyncio.get_running_loop())
        self.rpc_scripts: dict[str, dict] = {}
        self.audio_source: rtc.AudioSource | None = None
        self.audio_lock = asyncio.Lock()
        # (monotonic time, sum of squares, samples) per received frame of the program's microphone.
        self.heard: deque = deque(maxlen=3000)
        self.heard_frames = 0
        self.files = pathlib.Path(args.files or tempfile.mkdtemp(prefix="pello-agent-"))
        self.files.mkdir(parents=True, exist_ok=True)
        self.tasks: set[asyncio.Task] = set()
        self.turns = 0
        self.started = time.monotonic()

    def spawn(self, coro) -> None:
        task = asyncio.ensure_future(coro)
        self.tasks.add(task)
        task.add_done_callback(self.tasks.discard)

    # ---- room events ------------------------------------------------------------------------

    def wire(self) -> None:
        room = self.room

        @room.on("participant_connected")
        def _(p: rtc.RemoteParticipant) -> None:
            emit("participant_connected", **participant_json(p))

        @room.on("participant_disconnected")
        def _(p: rtc.RemoteParticipant) -> None:
            emit("participant_disconnected", identity=p.identity)

        @room.on("participant_attributes_changed")
        def _(changed: dict, p: rtc.Participant) -> None:
            emit("attributes_changed", identity=p.identity, attributes=dict(p.attributes),
                 changed=dict(changed))

        @room.on("data_received")
        def _(packet: rtc.DataPacket) -> None:
            emit("data", topic=packet.topic or "", size=len(packet.data),
                 payload=packet.data.decode("utf-8", "replace"),
                 sender=packet.participant.identity if packet.participant else "")

        @room.on("track_subscribed")
        def _(track: rtc.Track, pub: rtc.RemoteTrackPublication, p: rtc.RemoteParticipant) -> None:
            emit("track_subscribed", identity=p.identity, sid=track.sid,
                 kind="audio" if track.kind == rtc.TrackKind.KIND_AUDIO else "video")
            if track.kind == rtc.TrackKind.KIND_AUDIO:
                self.spawn(self.listen(track))

        @room.on("connection_state_changed")
        def _(state) -> None:
            emit("connection_state", state=rtc.ConnectionState.Name(state))

        @room.on("reconnecting")
        def _() -> None:
            emit("reconnecting")

        @room.on("reconnected")
        def _() -> None:
            emit("reconnected")

        @room.on("disconnected")
        def _(reason) -> None:
            emit("disconnected", reason=rtc.DisconnectReason.Name(reason) if isinstance(reason, int) else str(reason))

        room._text_stream_handlers = _AnyTopic(lambda r, who: self.spawn(self.read_text(r, who, next(_arrivals))))
        room._byte_stream_handlers = _AnyTopic(lambda r, who: self.spawn(self.read_bytes(r, who, next(_arrivals))))

    async def read_text(self, reader: rtc.TextStreamReader, sender: str, arrival: int) -> None:
        info = reader.info
        chunks = []
        try:
            async for chunk in reader:
                chunks.append(chunk)
        except Exception as e:  # the sender went away mid-stream
            emit("text_stream", topic=info.topic, id=info.stream_id, sender=sender,
                 attributes=dict(info.attributes or {}), text="".join(chunks), chunks=len(chunks),
                 error=str(e), arrival=arrival)
            return
        text = "".join(chunks)
        emit("text_stream", topic=info.topic, id=info.stream_id, sender=sender,
             attributes=dict(info.attributes or {}), text=text, chunks=len(chunks), arrival=arrival)
        if self.args.demo and info.topic == "lk.chat":
            self.spawn(self.demo_reply(text))
            self.spawn(self.demo_show(text, sender))

    async def read_bytes(self, reader: rtc.ByteStreamReader, sender: str, arrival: int) -> None:
        info = reader.info
        data = bytearray()
        async for chunk in reader:
            data += chunk
        path = self.files / f"{info.stream_id}.bin"
        path.write_bytes(data)
        emit("byte_stream", topic=info.topic, id=info.stream_id, sender=sender, name=info.name,
             mime_type=info.mime_type, attributes=dict(info.attributes or {}), size=len(data),
             path=str(path), arrival=arrival)

    async def listen(self, track: rtc.Track) -> None:
        stream = rtc.AudioStream(track, sample_rate=SAMPLE_RATE, num_channels=1)
        async for ev in stream:
            samples = np.frombuffer(ev.frame.data, dtype=np.int16).astype(np.float64) / 32768.0
            self.heard.append((time.monotonic(), float(np.dot(samples, samples)), samples.size))
            self.heard_frames += 1

    # ---- RPC ---------------------------------------------------------------------------------

    def register_rpc(self, method: str, script: dict) -> None:
        first = method not in self.rpc_scripts
        self.rpc_scripts[method] = script
        if not first:
            return

        async def handler(data: rtc.RpcInvocationData) -> str:
            current = self.rpc_scripts.get(method, {})
            emit("rpc_invoked", method=method, caller=data.caller_identity, payload=data.payload,
                 request_id=data.request_id, response_timeout_ms=int(data.response_timeout * 1000),
                 arrival=next(_arrivals))
            if current.get("delay_ms"):
                await asyncio.sleep(current["delay_ms"] / 1000)
            if "error" in current:
                err = current["error"]
                raise rtc.RpcError(int(err.get("code", 1500)), err.get("message", "scripted error"),
                                   err.get("data"))
            replies = current.get("replies")
            if replies:
                return replies.pop(0)
            return current.get("reply", "{}")

        self.room.local_participant.register_rpc_method(method, handler)

    # ---- audio out ---------------------------------------------------------------------------

    async def ensure_audio_track(self) -> rtc.AudioSource:
        if self.audio_source is None:
            source = rtc.AudioSource(SAMPLE_RATE, 1)
            track = rtc.LocalAudioTrack.create_audio_track("agent-voice", source)
            options = rtc.TrackPublishOptions(source=rtc.TrackSource.SOURCE_MICROPHONE)
            await self.room.local_participant.publish_track(track, options)
            self.audio_source = source
        return self.audio_source

    async def play_wav(self, path: str) -> float:
        with wave.open(path, "rb") as w:
            if w.getsampwidth() != 2:
                raise CommandError("only 16-bit PCM WAV files are supported")
            rate, channels = w.getframerate(), w.getnchannels()
            pcm = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16)
        if channels > 1:
            pcm = pcm.reshape(-1, channels).mean(axis=1).astype(np.int16)
        frames = []
        if rate != SAMPLE_RATE:
            resampler = rtc.AudioResampler(rate, SAMPLE_RATE, num_channels=1)
            frames = resampler.push(bytearray(pcm.tobytes())) + resampler.flush()
            pcm = np.concatenate([np.frombuffer(f.data, dtype=np.int16) for f in frames]) if frames else pcm[:0]
        source = await self.ensure_audio_track()
        step = SAMPLE_RATE // 100
        async with self.audio_lock:
            for i in range(0, len(pcm), step):
                chunk = pcm[i:i + step]
                if len(chunk) < step:
                    chunk = np.pad(chunk, (0, step - len(chunk)))
                await source.capture_frame(rtc.AudioFrame(chunk.tobytes(), SAMPLE_RATE, 1, step))
            await source.wait_for_playout()
        return len(pcm) / SAMPLE_RATE

    async def speak(self, text: str, voice: str = "de") -> float:
        with tempfile.NamedTemporaryFile(suffix=".wav", dir=self.files, delete=False) as f:
            path = f.name
        proc = await asyncio.create_subprocess_exec("espeak-ng", "-v", voice, "-w", path, text,
                                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, err = await proc.communicate()
        if proc.returncode != 0:
            raise CommandError(f"espeak-ng failed: {err.decode(errors='replace').strip()}")
        try:
            return await self.play_wav(path)
        finally:
            os.unlink(path)

    # ---- commands ----------------------------------------------------------------------------

    async def command(self, cmd: dict) -> dict:
        name = cmd.get("cmd")
        lp = self.room.local_participant
        if name == "register_rpc":
            methods = cmd["methods"] if "methods" in cmd else [cmd["method"]]
            for m in methods:
                self.register_rpc(m, {k: cmd[k] for k in ("reply", "replies", "error", "delay_ms") if k in cmd})
            return {}
        if name == "perform_rpc":
            try:
                response = await lp.perform_rpc(
                    destination_identity=cmd["destination"], method=cmd["method"],
                    payload=cmd.get("payload", ""), response_timeout=cmd.get("timeout_ms", 10000) / 1000)
            except rtc.RpcError as e:
                raise CommandError(e.message, code=e.code, data=e.data)
            return {"response": response, "arrival": next(_arrivals)}
        if name == "send_text":
            attributes = cmd.get("attributes") or {}
            destinations = cmd.get("destinations")
            if "chunks" in cmd:
                writer = await lp.stream_text(topic=cmd["topic"], attributes=attributes,
                                              destination_identities=destinations)
                for i, chunk in enumerate(cmd["chunks"]):
                    if i and cmd.get("chunk_delay_ms"):
                        await asyncio.sleep(cmd["chunk_delay_ms"] / 1000)
                    await writer.write(chunk)
                if cmd.get("leave_open"):  # a reply cut short, e.g. by a server that goes away
                    return {"stream_id": writer.info.stream_id}
                await writer.aclose()
                return {"stream_id": writer.info.stream_id}
            info = await lp.send_text(cmd["text"], topic=cmd["topic"], attributes=attributes,
                                      destination_identities=destinations)
            return {"stream_id": info.stream_id}
        if name == "send_bytes":
            data = (base64.b64decode(cmd["data_b64"]) if "data_b64" in cmd
                    else pathlib.Path(cmd["path"]).read_bytes())
            writer = await lp.stream_bytes(cmd.get("name", "data"), topic=cmd["topic"], total_size=len(data),
                                           mime_type=cmd.get("mime_type", "application/octet-stream"),
                                           attributes=cmd.get("attributes") or {},
                                           destination_identities=cmd.get("destinations"))
            for i in range(0, len(data), 15000):
                await writer.write(data[i:i + 15000])
            await writer.aclose()
            return {"stream_id": writer.info.stream_id, "size": len(data)}
        if name == "publish_data":
            payload = cmd["payload"]
            if not isinstance(payload, str):
                payload = json.dumps(payload)
            await lp.publish_data(payload, topic=cmd.get("topic", ""), reliable=cmd.get("reliable", True),
                                  destination_identities=cmd.get("destinations") or [])
            return {}
        if name == "set_attributes":
            await lp.set_attributes(cmd["attributes"])
            return {}
        if name == "publish_audio":
            return {"seconds": await self.play_wav(cmd["wav"])}
        if name == "speak":
            return {"seconds": await self.speak(cmd["text"], cmd.get("voice", "de"))}
        if name == "audio_level":
            since = time.monotonic() - cmd.get("window_ms", 500) / 1000
            recent = [(s, n) for t, s, n in self.heard if t >= since]
            total = sum(n for _, n in recent)
            rms = float(np.sqrt(sum(s for s, _ in recent) / total)) if total else 0.0
            return {"rms": rms, "frames": len(recent), "total_frames": self.heard_frames}
        if name == "participants":
            return {"participants": [{**participant_json(p), "tracks": tracks_json(p)}
                                     for p in self.room.remote_participants.values()]}
        raise CommandError(f"unknown command {name!r}")

    async def run_command(self, cmd: dict) -> None:
        cid = cmd.get("id")
        try:
            result = await self.command(cmd)
            emit("done", id=cid, ok=True, **result)
        except CommandError as e:
            emit("done", id=cid, ok=False, message=str(e), **e.fields)
        except Exception as e:
            emit("done", id=cid, ok=False, message=f"{type(e).__name__}: {e}")

    # ---- demo --------------------------------------------------------------------------------

    async def demo_reply(self, question: str = "") -> None:
        lp = self.room.local_participant
        self.turns += 1
        await lp.set_attributes({"lk.agent.state": "thinking"})
        await asyncio.sleep(0.4)
        if question:
            reply = f"Hallo! Ich bin der Demo-Agent. Du hast geschrieben: {question.strip()}"
        else:
            reply = "Hallo! Ich bin der Demo-Agent. Ich höre dich, verstehe aber im Demo-Modus keine Sprache."
        await lp.set_attributes({"lk.agent.state": "speaking"})
        writer = await lp.stream_text(topic="lk.transcription",
                                      attributes={"lk.segment_id": f"demo-{self.turns}",
                                                  "lk.transcription_final": "true"})

        async def stream_words() -> None:
            for i, word in enumerate(reply.split(" ")):
                await writer.write(("" if i == 0 else " ") + word)
                await asyncio.sleep(0.12)
            await writer.aclose()

        try:
            await asyncio.gather(stream_words(), self.speak(reply))
        except Exception as e:
            print(f"demo reply: {e}", file=sys.stderr)
        await lp.set_attributes({"lk.agent.state": "idle"})
        usage = {"llmInputTokens": 40 * self.turns, "llmOutputTokens": 20 * self.turns,
                 "ttsCharacters": len(reply), "sessionSeconds": round(time.monotonic() - self.started, 1),
                 "turns": self.turns, "costUsd": 0.0}
        await lp.publish_data(json.dumps(usage), topic="pello.usage")

    async def demo_show(self, question: str, pello: str) -> None:
        """A typed question about the board ("Tafel", "Whiteboard", "zeichne") draws a sketch on Pello's
        whiteboard; one about mail or the calendar shows pins that work for a moment and then finish."""
        words = question.lower()
        lp = self.room.local_participant

        async def call(method: str, arguments: dict) -> None:
            try:
                await lp.perform_rpc(destination_identity=pello, method=method, payload=json.dumps(arguments),
                                     response_timeout=5)
            except Exception as e:
                print(f"demo {method}: {e}", file=sys.stderr)

        if any(w in words for w in ("tafel", "whiteboard", "zeichne")):
            await call("pello.ui.whiteboard.open", {"title": "So geht's"})
            await call("pello.ui.whiteboard.draw", {"items": DEMO_SKETCH})
        if any(w in words for w in ("mail", "kalender", "termin")):
            await call("pello.ui.integration", {"provider": "gmail", "label": "Lese neue Mails …"})
            await call("pello.ui.integration", {"provider": "calendar", "label": "Suche einen Termin …"})
            await asyncio.sleep(2.5)
            await call("pello.ui.integration", {"provider": "gmail", "state": "done", "label": "3 neue Mails"})
            await call("pello.ui.integration", {"provider": "calendar", "state": "done",
                                                "label": "Termin um 15:00 eingetragen"})

    def start_demo(self) -> None:
        replies = {"pello.dictate.end": json.dumps({"ok": True, "text": "Diktat im Demo-Modus."}),
                   "pello.voices": json.dumps({"voices": [{"name": "de", "description": "espeak-ng, Deutsch"}]})}
        for m in PELLO_METHODS:
            if m not in ("pello.turn.end", "pello.onboarding.tour"):
                self.register_rpc(m, {"reply": replies.get(m, json.dumps({"ok": True}))})

        async def on_turn_end(data: rtc.RpcInvocationData) -> str:
            emit("rpc_invoked", method=data.method, caller=data.caller_identity, payload=data.payload,
                 request_id=data.request_id, response_timeout_ms=int(data.response_timeout * 1000),
                 arrival=next(_arrivals))
            self.spawn(self.demo_reply())
            return json.dumps({"ok": True})

        self.room.local_participant.register_rpc_method("pello.turn.end", on_turn_end)

        async def on_tour(data: rtc.RpcInvocationData) -> str:
            emit("rpc_invoked", method=data.method, caller=data.caller_identity, payload=data.payload,
                 request_id=data.request_id, response_timeout_ms=int(data.response_timeout * 1000),
                 arrival=next(_arrivals))
            await self.demo_tour(data.caller_identity)
            return json.dumps({"ok": True})

        self.room.local_participant.register_rpc_method("pello.onboarding.tour", on_tour)

    async def demo_tour(self, caller: str) -> None:
        """A short narrated tour: points at the notch while it speaks; answers once it has finished."""
        lp = self.room.local_participant
        text = ("Das ist die Tour im Demo-Modus. Oben in der Mitte wohne ich, in der Notch. "
                "Halte Steuerung und Alt, um mit mir zu sprechen.")
        await lp.set_attributes({"lk.agent.state": "speaking"})
        try:
            await lp.perform_rpc(destination_identity=caller, method="pello.ui.point",
                                 payload=json.dumps({"x": 0.5, "y": 0.03, "label": "Hier wohne ich"}))
            await self.speak(text)
        except Exception as e:
            print(f"demo tour: {e}", file=sys.stderr)
        await lp.set_attributes({"lk.agent.state": "idle"})

    async def read_commands(self, stop: asyncio.Event) -> None:
        loop = asyncio.get_running_loop()
        reader = asyncio.StreamReader()
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        while True:
            line = await reader.readline()
            if not line:
                # The driver went away; a demo runs on until it is signalled.
                if not self.args.demo:
                    stop.set()
                return
            line = line.strip()
            if not line:
                continue
            try:
                cmd = json.loads(line)
            except json.JSONDecodeError as e:
                emit("done", id=None, ok=False, message=f"bad JSON: {e}")
                continue
            if cmd.get("cmd") == "quit":
                stop.set()
                return
            self.spawn(self.run_command(cmd))

    # ---- main --------------------------------------------------------------------------------

    async def run(self) -> int:
        url = os.environ.get("LIVEKIT_URL") or self.args.url
        token = os.environ.get("LIVEKIT_TOKEN")
        if not url:
            print("LIVEKIT_URL is not set", file=sys.stderr)
            return 2
        if not token:
            key, secret = os.environ.get("LIVEKIT_API_KEY"), os.environ.get("LIVEKIT_API_SECRET")
            if not key or not secret:
                print("set LIVEKIT_TOKEN, or LIVEKIT_API_KEY and LIVEKIT_API_SECRET", file=sys.stderr)
                return 2
            sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
            from mint_token import mint
            token = mint(key, secret, self.args.identity, self.args.room, kind="agent")
        if self.args.join_delay > 0:
            await asyncio.sleep(self.args.join_delay)
        self.wire()
        try:
            await self.room.connect(url, token)
        except Exception as e:
            emit("connect_failed", message=str(e))
            return 1
        # RPC methods can only be registered once connected; "ready" tells the driver they can be.
        if self.args.demo:
            self.start_demo()
            await self.room.local_participant.set_attributes({"lk.agent.state": "idle"})
        emit("ready", identity=self.room.local_participant.identity, room=self.room.name,
             participants=[participant_json(p) for p in self.room.remote_participants.values()])

        loop = asyncio.get_running_loop()
        stop = asyncio.Event()
        for sig in (signal.SIGTERM, signal.SIGINT):
            loop.add_signal_handler(sig, stop.set)
        control = asyncio.ensure_future(self.read_commands(stop))
        code = 0
        try:
            await stop.wait()
        finally:
            control.cancel()
            for t in list(self.tasks):
                t.cancel()
            try:
                await asyncio.wait_for(self.room.disconnect(), 5)
            except Exception:
                code = 1
        emit("exited")
        return code


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--url", help="server URL, if LIVEKIT_URL is not set")
    ap.add_argument("--room", default="pello-demo", help="room name, when minting its own token")
    ap.add_argument("--identity", default="agent", help="identity, when minting its own token")
    ap.add_argument("--join-delay", type=float, default=0, help="seconds to wait before joining")
    ap.add_argument("--files", help="folder for received byte streams (default: a new temporary one)")
    ap.add_argument("--demo", action="store_true", help="answer Pello on its own with a German reply")
    args = ap.parse_args()

    async def run() -> int:
        return await Agent(args).run()

    return asyncio.run(run())


if __name__ == "__main__":
    code = main()
    # Skip interpreter teardown: the SDK's atexit dispose races the native library's threads and
    # now and then aborts with "panic in a function that cannot unwind". The room is left already.
    _events.flush()
    sys.stderr.flush()
    os._exit(code)
