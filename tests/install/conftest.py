"""The installed program is started on the test desktop; elsewhere these tests skip (exit code 77)."""
import os

import pytest


def pytest_configure(config):
    if not os.environ.get("DISPLAY"):
        pytest.exit("needs the test desktop's X display (run ./pello test -R install_py)", returncode=77)
