"""Fixtures of the binding's tests: builder banks from make_bank, the tool as an independent
reader, a directory of files per test (TMP too, for the engine's temporary files)."""

import json
import os
import subprocess
from pathlib import Path

import pytest

REAL_BANK = Path("/usr/share/sounds/sf2/TimGM6mb.sf2")


@pytest.fixture(autouse=True)
def own_tmp(tmp_path, monkeypatch):
    monkeypatch.setenv("TMP", str(tmp_path))
    return tmp_path


def _make(kind, path):
    subprocess.run([os.environ["TARVO_MAKE_BANK"], kind, str(path)], check=True)
    return path


@pytest.fixture
def small_bank(tmp_path):
    return _make("small", tmp_path / "small.sf2")


@pytest.fixture
def truncated_bank(tmp_path):
    return _make("truncated", tmp_path / "truncated.sf2")


@pytest.fixture
def tool():
    """Runs `tarvo ARGS --json` and returns the parsed document."""

    def run(*args):
        out = subprocess.run([os.environ["TARVO_TOOL"], *map(str, args), "--json"], check=True,
                             capture_output=True)
        return json.loads(out.stdout)

    return run
