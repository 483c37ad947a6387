"""Pello installed like a desktop application: `cmake --install` into a temporary prefix and the Debian
package, each started the way a user starts it.

Run with `./pello test -R install_py` (the build folder comes from PELLO_BUILD_DIR, which CTest sets)."""
import os
import pathlib
import shutil
import struct
import subprocess

import pytest

BUILD = pathlib.Path(os.environ.get("PELLO_BUILD_DIR", "build")).resolve()
BUNDLE = "de.tarvo.pello"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
SNAPSHOTS = ["01-closed.png", "07-notice.png", "40-overlay.png"]


def run(cmd, env=None, timeout=120, check=True, **kw):
    result = subprocess.run([str(c) for c in cmd], env=env, timeout=timeout, capture_output=True, text=True, **kw)
    if check and result.returncode != 0:
        raise AssertionError(f"{cmd} exited {result.returncode}:\n{result.stdout}\n{result.stderr}")
    return result


def png_size(path: pathlib.Path):
    head = path.read_bytes()[:24]
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    return struct.unpack(">II", head[16:24])


def desktop_group(path: pathlib.Path) -> dict:
    group, inside = {}, False
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            inside = line.strip() == "[Desktop Entry]"
        elif inside and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            group[key.strip()] = value.strip()
    return group


def exec_argv(entry: pathlib.Path) -> list:
    """The command a desktop runs for the entry without a file: its Exec line with the value's escapes undone,
    split by the Exec key's quoting rules (inside double quotes a backslash escapes ", `, $ and itself), and
    the field codes left out."""
    value = desktop_group(entry)["Exec"].replace("\\\\", "\x00").replace("\\s", " ").replace("\x00", "\\")
    args, current, quoted, started, i = [], "", False, False, 0
    while i < len(value):
        c = value[i]
        if quoted and c == "\\" and value[i + 1:i + 2] in ('"', "`", "$", "\\"):
            current += value[i + 1]
            i += 1
        elif c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if current or started:
                args.append(current)
            current, started = "", False
        else:
            current += c
        i += 1
    if current or started:
        args.append(current)
    return [arg for arg in args if not (len(arg) == 2 and arg.startswith("%"))]


def user_env(home: pathlib.Path, **extra) -> dict:
    """A user whose home is `home`, on the test desktop (DISPLAY, bus and sound stay the test desktop's)."""
    env = dict(os.environ)
    for name in ("XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "PELLO_DEV_SESSION"):
        env.pop(name, None)
    env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"), XDG_DATA_HOME=str(home / ".local/share"),
               XDG_CACHE_HOME=str(home / ".cache"), XDG_RUNTIME_DIR=str(home / "run"))
    (home / "run").mkdir(parents=True, exist_ok=True, mode=0o700)
    env.update(extra)
    return env


def started_like_a_user(entry: pathlib.Path, home: pathlib.Path, shots: pathlib.Path) -> str:
    """Starts the program as its desktop entry says, in a folder far from the build, to render the design
    snapshots; returns its log."""
    env = user_env(home, PELLO_SNAPSHOTS=str(shots), QT_LOGGING_RULES="pello.panel.debug=true")
    result = run(exec_argv(entry), env=env, cwd=home, timeout=60)
    for name in SNAPSHOTS:
        assert (shots / name).is_file(), f"{name} missing; log:\n{result.stderr}"
    return result.stderr


@pytest.fixture(scope="module")
def home(tmp_path_factory):
    """A user's home with Pello installed into ~/.local, as `./pello install` does."""
    home = tmp_path_factory.mktemp("home")
    prefix = home / ".local"
    run(["cmake", "--install", BUILD, "--prefix", prefix], env=user_env(home))
    return home


def test_installed_files(home):
    prefix = home / ".local"
    for part in ["bin/pello", "lib/pello/liblivekit_ffi.so", f"share/applications/{BUNDLE}.desktop"]:
        assert (prefix / part).is_file(), part
    assert sorted(p.name for p in (prefix / "share/pello/fonts").iterdir() if p.suffix == ".ttf")
    for size in ICON_SIZES:
        icon = prefix / f"share/icons/hicolor/{size}x{size}/apps/{BUNDLE}.png"
        assert png_size(icon) == (size, size), icon
    # The private library is found next to the program, not in the build's cache.
    ldd = run(["ldd", prefix / "bin/pello"]).stdout
    line = next(l for l in ldd.splitlines() if "liblivekit_ffi.so" in l)
    found = line.split("=>")[1].split("(")[0].strip()
    assert os.path.realpath(found) == str(prefix / "lib/pello/liblivekit_ffi.so"), line


def test_installed_program_finds_its_parts(home, tmp_path):
    prefix = home / ".local"
    log = started_like_a_user(prefix / f"share/applications/{BUNDLE}.desktop", home, tmp_path / "shots")
    # The fonts installed beside it, not the checkout's.
    assert f"fonts from {prefix}/share/pello/fonts" in log, log


@pytest.mark.parametrize("args, code, out, err", [
    (["--version"], 0, "Pello ", ""),
    (["--help"], 0, "--version", ""),
    (["-h"], 0, "tarvopello:", ""),
    (["--frobnicate"], 2, "", "Aufruf: pello"),
    (["-platform"], 2, "", "-platform"),
])
def test_options_answer_without_a_display(home, args, code, out, err):
    env = user_env(home, QT_QPA_PLATFORM="xcb")
    env.pop("DISPLAY", None)  # touching the display would abort the program
    result = run([home / ".local/bin/pello", *args], env=env, check=False, timeout=20)
    assert result.returncode == code, result.stderr
    assert out in result.stdout and err in result.stderr, (result.stdout, result.stderr)


def test_desktop_entry(home):
    entry = home / f".local/share/applications/{BUNDLE}.desktop"
    run(["desktop-file-validate", entry])
    group = desktop_group(entry)
    assert group["Exec"] == f"{home}/.local/bin/pello %u"
    assert group["Icon"] == BUNDLE
    assert group["MimeType"] == "x-scheme-handler/tarvopello;"
    assert group["StartupNotify"] == "false"
    assert group.get("NoDisplay", "false") == "false"  # listed, so it can be started by hand


def test_scheme_handler_registered(home):
    result = run(["xdg-mime", "query", "default", "x-scheme-handler/tarvopello"], env=user_env(home))
    assert result.stdout.strip() == f"{BUNDLE}.desktop"


def test_prefix_with_a_space_is_quoted(tmp_path):
    prefix = tmp_path / "with space $x"
    run(["cmake", "--install", BUILD, "--prefix", prefix])
    entry = prefix / f"share/applications/{BUNDLE}.desktop"
    run(["desktop-file-validate", entry])
    assert desktop_group(entry)["Exec"] == f'"{tmp_path}/with space \\\\$x/bin/pello" %u'
    assert exec_argv(entry) == [f"{tmp_path}/with space $x/bin/pello"]


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    out = tmp_path_factory.mktemp("package")
    run(["cpack", "-G", "DEB", "-B", out], cwd=BUILD, timeout=600)
    debs = list(out.glob("pello_*.deb"))
    assert len(debs) == 1, debs
    return debs[0]


def test_package_contents(package):
    depends = run(["dpkg-deb", "-f", package, "Depends"]).stdout
    # Found by dpkg-shlibdeps from what the program links, and what Qt loads at run time, named by hand.
    for name in ["libqt6quick6", "libqt6multimedia6", "libqt6keychain1", "libturbojpeg0", "qml6-module-qtquick-shapes",
                 "qml6-module-qt5compat-graphicaleffects"]:
        assert name in depends, depends
    assert "livekit" not in depends  # private, inside the package
    files = run(["dpkg-deb", "-c", package]).stdout
    for path in ["./usr/bin/pello", "./usr/lib/pello/liblivekit_ffi.so", f"./usr/share/applications/{BUNDLE}.desktop",
                 f"./usr/share/icons/hicolor/48x48/apps/{BUNDLE}.png", "./usr/share/pello/fonts/Geist-Regular.ttf"]:
        assert path in files, path


@pytest.mark.skipif(os.geteuid() != 0 or os.environ.get("PELLO_TEST_USERNS") == "1",
                    reason="installing a package needs root")
def test_package_installs_and_runs(package, tmp_path):
    if run(["dpkg-query", "-W", "-f", "${Status}", "pello"], check=False).stdout.startswith("install ok"):
        pytest.skip("a pello package is installed on this machine already; left alone")
    try:
        run(["dpkg", "-i", package], timeout=300)
        entry = pathlib.Path(f"/usr/share/applications/{BUNDLE}.desktop")
        assert desktop_group(entry)["Exec"] == "/usr/bin/pello %u"
        assert run(["/usr/bin/pello", "--version"]).stdout.startswith("Pello ")
        started_like_a_user(entry, tmp_path / "home", tmp_path / "shots")
    finally:
        run(["dpkg", "--purge", "pello"], timeout=300)
    assert not pathlib.Path("/usr/bin/pello").exists()
