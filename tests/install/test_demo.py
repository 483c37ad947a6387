"""The demo stack (`./pello run` without a developer session) started by an ordinary user: a user made for
the test runs scripts/livekit/demo.sh with its own D-Bus session and sound server, holds Strg+Alt for a
push-to-talk turn, and the scripted agent answers it. Meanwhile nothing of that user listens anywhere
but on loopback; ending the demo ends everything it started.

Needs root (to make the user) inside the test desktop's loopback-only network namespace: the demo must
never run on the host network of the machines these tests run on. Run with `./pello test -R demo_py`."""
import glob
import json
import os
import pathlib
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
import uuid

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("PELLO_BUILD_DIR", ROOT / "build")).resolve()
SERVER = os.environ.get("PELLO_LIVEKIT_SERVER", "")
PYTHON = os.environ.get("PELLO_AGENT_PYTHON", "")
TLS = pathlib.Path(os.environ.get("PELLO_BACKEND_TLS_DIR", ROOT / ".cache/backend-tls"))

pytestmark = [
    pytest.mark.skipif(os.environ.get("PELLO_IN_NETNS") != "1",
                       reason="only inside the test desktop's loopback-only network namespace"),
    pytest.mark.skipif(os.geteuid() != 0 or os.environ.get("PELLO_TEST_USERNS") == "1",
                       reason="making a user for the test needs root"),
]


def wait_until(what, check, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=10)


class User:
    """A user of this machine for the test's length, with a home and a session of its own."""

    def __init__(self, base: pathlib.Path):
        self.name = "pello" + uuid.uuid4().hex[:8]
        self.home = base / self.name
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", self.home, "--shell", "/bin/bash",
                        self.name], check=True)
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        base.chmod(0o755)
        for sub in ["", "run", ".config", ".local/share", "tls"]:
            (self.home / sub).mkdir(parents=True, exist_ok=True)
        # The user's own copy of the backend's certificates, as its own ./pello setup would have made them.
        for name in ["ca.pem", "server.pem", "server.key"]:
            shutil.copy(TLS / name, self.home / "tls" / name)
        # A Python environment of its own: the set-up's may sit on an interpreter only its owner can reach.
        # Debian's interpreter, with the set-up's packages (same Python version) put on its path.
        self.python = self.home / "venv/bin/python"
        subprocess.run(["/usr/bin/python3", "-m", "venv", "--without-pip", self.home / "venv"], check=True)
        site = subprocess.run([self.python, "-c", "import site; print(site.getsitepackages()[0])"],
                              capture_output=True, text=True, check=True).stdout.strip()
        shared = subprocess.run([PYTHON, "-c", "import site; print(site.getsitepackages()[0])"],
                                capture_output=True, text=True, check=True).stdout.strip()
        if pathlib.Path(site).name != pathlib.Path(shared).name or pathlib.Path(site).parent.name != pathlib.Path(shared).parent.name:
            pytest.skip(f"the set-up's Python environment ({shared}) is not for Debian's python3 ({site})")
        pathlib.Path(site, "pello-setup.pth").write_text(shared + "\n")
        subprocess.run(["chown", "-R", f"{self.uid}:{self.gid}", self.home], check=True)
        (self.home / "run").chmod(0o700)
        self.env = {
            "HOME": str(self.home), "USER": self.name, "LOGNAME": self.name, "PATH": "/usr/bin:/bin",
            "XDG_RUNTIME_DIR": str(self.home / "run"), "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local/share"), "DISPLAY": os.environ["DISPLAY"],
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.home}/run/bus",
            "PULSE_SERVER": f"unix:{self.home}/run/pulse/native", "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8",
        }
        self.processes = []

    def start(self, args, **kw):
        command = ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--init-groups", "--", *map(str, args)]
        process = subprocess.Popen(command, env=self.env, cwd=self.home, **kw)
        self.processes.append(process)
        return process

    def start_session(self):
        """The user's own D-Bus session and sound server (a silent microphone is enough for the demo agent)."""
        self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={self.env['DBUS_SESSION_BUS_ADDRESS']}"],
                   stdout=subprocess.DEVNULL, stderr=open(self.home / "dbus.log", "w"))
        (self.home / "run/pulse").mkdir()
        os.chown(self.home / "run/pulse", self.uid, self.gid)
        self.start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                    f"--load=module-native-protocol-unix socket={self.home}/run/pulse/native",
                    "--load=module-null-sink sink_name=speaker", "--load=module-null-source source_name=microphone"],
                   stdout=subprocess.DEVNULL, stderr=open(self.home / "pulse.log", "w"))
        try:
            wait_until("the user's bus and sound server",
                       lambda: (self.home / "run/bus").exists() and (self.home / "run/pulse/native").exists(), 10)
        except AssertionError:
            raise AssertionError((self.home / "dbus.log").read_text() + (self.home / "pulse.log").read_text())

    # What a desktop session runs besides the demo; its bus starts the keyring when Pello asks for it.
    SESSION_SERVICES = {"dbus-daemon", "pulseaudio", "gnome-keyring-d"}

    def processes_left(self):
        """The user's processes other than its session's."""
        session = {p.pid for p in self.processes if p.poll() is None}
        out = subprocess.run(["ps", "-u", str(self.uid), "-o", "pid=,ppid=,comm="], capture_output=True, text=True)
        left = []
        for line in out.stdout.splitlines():
            pid, ppid, comm = line.split(None, 2)
            if int(pid) not in session and int(ppid) not in session and comm.strip() not in self.SESSION_SERVICES:
                left.append(f"{pid} {comm}")
        return left

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        subprocess.run(["pkill", "-KILL", "-u", str(self.uid)], check=False)
        subprocess.run(["userdel", self.name], check=False)


@pytest.fixture
def user():
    # Not under pytest's own temporary folder: that one is root's alone, and the user must reach its home.
    base = pathlib.Path(tempfile.mkdtemp(prefix="pello-user-"))
    user = User(base)
    try:
        yield user
    finally:
        user.close()
        shutil.rmtree(base, ignore_errors=True)


def listeners(uid: int):
    """Sockets of that user that listen (TCP) or wait for packets (UDP): (local address, process) pairs."""
    out = subprocess.run(["ss", "-Hltnupe"], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        if f"uid:{uid} " in line + " ":
            fields = line.split()
            found.append((fields[4], line))
    return found


def is_loopback(address: str) -> bool:
    host = address.rsplit(":", 1)[0].strip("[]")
    host = host.split("%")[0]
    return host.startswith("127.") or host == "::1"


def test_demo_answers_a_turn_as_an_ordinary_user(user):
    user.start_session()
    pello = BUILD / "src/pello"
    demo = user.start([ROOT / "scripts/livekit/demo.sh", SERVER, user.python, user.home / "tls", pello],
                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    log = []

    def read_log():
        import select
        while select.select([demo.stdout], [], [], 0)[0]:
            line = demo.stdout.readline()
            if not line:
                break
            log.append(line)
        return "".join(log)

    try:
        wait_until("the demo to start Pello", lambda: "starting Pello" in read_log() or demo.poll() is not None, 60)
        assert demo.poll() is None, read_log()
        # The test desktop's own LiveKit server holds 7880: the demo takes other ports and says so.
        assert "port 7880 is taken" in read_log(), read_log()
        wait_until("the notch", lambda: subprocess.run(["xdotool", "search", "--name", "^Pello$"],
                                                       capture_output=True).returncode == 0, 20)
        time.sleep(1.5)  # its key sampling running before the first key goes down
        events = wait_until("the demo's run folder", lambda: glob.glob(f"{user.home}/run/pello-demo.*/agent.events"), 5)[0]

        # Hold Strg+Alt until the agent has been told that a turn started, then a little longer.
        xdotool("keydown", "ctrl+alt")
        try:
            wait_until("the turn to reach the agent",
                       lambda: '"pello.turn.start"' in pathlib.Path(events).read_text(), 20)
            time.sleep(1.5)
            # Meanwhile: everything the user's demo opened listens on loopback only.
            found = listeners(user.uid)
            assert found, "the demo's servers should be listening"
            assert [line for address, line in found if not is_loopback(address)] == []
        finally:
            xdotool("keyup", "ctrl+alt")

        # The agent answers: it thinks, speaks and is idle again; Pello keeps the spoken turn.
        history = user.home / ".local/share/Tarvo Pello/chat.json"

        def answered():
            text = pathlib.Path(events).read_text()
            return ('"pello.turn.end"' in text and '"speaking"' in text
                    and text.rfind('"lk.agent.state": "idle"') > text.rfind('"lk.agent.state": "speaking"')
                    and history.exists())
        try:
            wait_until("the agent's answer", answered, 30)
        except AssertionError:
            raise AssertionError(f"no answer; the demo's output:\n{read_log()[-4000:]}\nthe agent's events:\n"
                                 f"{pathlib.Path(events).read_text()[-3000:]}")
        turns = json.loads(history.read_text(encoding="utf-8"))
        assert len(turns) == 1 and turns[0]["spoken"], turns
    finally:
        if demo.poll() is None:
            demo.send_signal(signal.SIGINT)  # as Ctrl+C in its terminal
        demo.wait(30)
        read_log()

    # Stopping the demo stopped everything it had started.
    try:
        wait_until("the demo's processes to end", lambda: not user.processes_left(), 15)
    except AssertionError:
        raise AssertionError(f"still running after the demo ended: {user.processes_left()}")
