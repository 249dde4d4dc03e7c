"""Fixtures of the binding's tests: builder banks from make_bank, the tool as an independent
reader, a directory of files per test (TMP too, for the engine's temporary files)."""

import json
import os
import struct
import subprocess
from pathlib import Path

import pytest

REAL_BANK = Path("/usr/share/sounds/sf2/TimGM6mb.sf2")


@pytest.fixture(autouse=True)
def own_tmp(tmp_path, monkeypatch):
    for var in ("TMP", "TMPDIR"):  # the engine's temporary files, and the conversions'
        monkeypatch.setenv(var, str(tmp_path))
    monkeypatch.delenv("TEMP", raising=False)
    return tmp_path


def _make(kind, path):
    subprocess.run([os.environ["TARVO_MAKE_BANK"], kind, str(path)], check=True)
    return path


@pytest.fixture
def small_bank(tmp_path):
    return _make("small", tmp_path / "small.sf2")


@pytest.fixture
def flawed_bank(tmp_path):
    return _make("flawed", tmp_path / "flawed.sf2")


def make_wav(path, frames, channels=1, bits=16, rate=44100, smpl=None, fmt_tag=1):
    """Writes a RIFF WAVE file: `frames` a list of frames (tuples of one int per channel), PCM of
    `bits` bits; smpl (unity note, loop start, loop end inclusive) adds a sampler chunk."""
    width = bits // 8
    data = bytearray()
    for frame in frames:
        for v in frame:
            if bits == 8:
                data += struct.pack("<B", v + 128)
            else:
                data += (v & ((1 << bits) - 1)).to_bytes(width, "little")
    chunks = struct.pack("<4sIHHIIHH", b"fmt ", 16, fmt_tag, channels, rate,
                         rate * channels * width, channels * width, bits)
    chunks += struct.pack("<4sI", b"data", len(data)) + bytes(data)
    if len(data) % 2:
        chunks += b"\0"
    if smpl is not None:
        unity, start, end = smpl
        chunks += struct.pack("<4sI9I6I", b"smpl", 60, 0, 0, 0, unity, 0, 0, 0, 1, 0,
                              0, 0, start, end, 0, 0)
    Path(path).write_bytes(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)
    return path


def read_wav(path):
    """(channels, bits, rate, frames, smpl) of a PCM WAV file: frames as tuples of signed ints,
    smpl (unity note, loop start, loop end) or None."""
    raw = Path(path).read_bytes()
    assert raw[:4] == b"RIFF" and raw[8:12] == b"WAVE"
    at, fmt, data, smpl = 12, None, None, None
    while at + 8 <= len(raw):
        cid, size = struct.unpack_from("<4sI", raw, at)
        body = raw[at + 8:at + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif cid == b"data":
            data = body
        elif cid == b"smpl":
            unity = struct.unpack_from("<I", body, 12)[0]
            loop_start, loop_end = struct.unpack_from("<II", body, 36 + 8)
            smpl = (unity, loop_start, loop_end)
        at += 8 + size + (size & 1)
    channels, bits, rate = fmt[1], fmt[5], fmt[2]
    width = bits // 8
    points = [int.from_bytes(data[i:i + width], "little", signed=True)
              for i in range(0, len(data) - width + 1, width)]
    frames = [tuple(points[i:i + channels]) for i in range(0, len(points), channels)]
    return channels, bits, rate, frames, smpl


@pytest.fixture
def truncated_bank(tmp_path):
    return _make("truncated", tmp_path / "truncated.sf2")


@pytest.fixture
def tool():
    """Runs `tarvo ARGS --json` and returns the parsed document."""

    def run(*args, status=0):
        out = subprocess.run([os.environ["TARVO_TOOL"], *map(str, args), "--json"],
                             capture_output=True)
        assert status is None or out.returncode == status, out.stderr
        return json.loads(out.stdout)

    return run


@pytest.fixture
def awkward_bank(tmp_path):
    return _make("awkward", tmp_path / "awkward.sf2")
