"""import_audio: audio files the engine does not read, converted through libsndfile as `tarvo
import` converts them. Each input is imported by the binding and by the tool into copies of one
bank, and `tarvo diff` must find the two banks the same. The inputs are written by sox and by
libsndfile itself (through a few ctypes calls of the tests' own), from points the tests choose."""

import ctypes
import ctypes.util
import os
import shutil
import struct
import subprocess

import pytest

import tarvo
from conftest import make_wav, read_wav

SOX = shutil.which("sox")
_SF = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
_SF.sf_open.restype = ctypes.c_void_p
_SF.sf_open.argtypes = (ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p)
_SF.sf_command.argtypes = (ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int)
_SF.sf_writef_double.argtypes = (ctypes.c_void_p, ctypes.POINTER(ctypes.c_double), ctypes.c_int64)
_SF.sf_writef_double.restype = ctypes.c_int64
_SF.sf_writef_int.argtypes = (ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.c_int64)
_SF.sf_writef_int.restype = ctypes.c_int64
_SF.sf_close.argtypes = (ctypes.c_void_p,)

WAV, AIFF, WAVEX = 0x010000, 0x020000, 0x130000
PCM_16, FLOAT = 0x0002, 0x0006


def sf_write(path, frames, fmt, rate=32000, unity=None, loop=None):
    """Writes `frames` with libsndfile in format `fmt`: tuples of floats (full scale 1.0), or of
    ints (16-bit points, written exactly); unity and loop (start, end) go into the file's
    instrument chunk (SFC_SET_INSTRUMENT)."""
    channels = len(frames[0])
    info = struct.pack("<qiiiii", 0, rate, channels, fmt, 0, 0)
    handle = _SF.sf_open(os.fsencode(path), 0x20, info)
    assert handle, f"libsndfile cannot write {path}"
    if unity is not None:
        start, end = loop
        loops = struct.pack("<iIII", 801, start, end, 0) + bytes(16 * 15)  # SF_LOOP_FORWARD
        inst = struct.pack("<ibbbbbb2xi", 0, unity, 0, 1, 127, 0, 127, 1) + loops
        assert _SF.sf_command(handle, 0x10D1, inst, len(inst)) == 1
    if isinstance(frames[0][0], int):
        data = (ctypes.c_int * (len(frames) * channels))(*[v << 16 for f in frames for v in f])
        assert _SF.sf_writef_int(handle, data, len(frames)) == len(frames)
    else:
        data = (ctypes.c_double * (len(frames) * channels))(*[v for f in frames for v in f])
        assert _SF.sf_writef_double(handle, data, len(frames)) == len(frames)
    _SF.sf_close(handle)
    return path


def _extended(value):
    """An IEEE 754 80-bit extended number, as AIFF gives the sample rate (a positive integer)."""
    exponent = value.bit_length() - 1
    return struct.pack(">HQ", 16383 + exponent, value << (63 - exponent))


def aiff_write(path, points, rate=32000, unity=None, loop=None):
    """A 16-bit mono AIFF file written by the tests' own code: COMM, SSND, and with unity and
    loop (start, end; AIFF's markers lie between points, so end is the first point after the
    loop) an INST chunk whose sustain loop runs between two MARK markers."""
    def chunk(cid, body):
        return cid + struct.pack(">I", len(body)) + body + (b"\0" if len(body) % 2 else b"")

    body = chunk(b"COMM", struct.pack(">hIh", 1, len(points), 16) + _extended(rate))
    if unity is not None:
        start, end = loop
        marks = b"".join(struct.pack(">hI", n, at) + b"\x00\x00" for n, at in ((1, start), (2, end)))
        body += chunk(b"MARK", struct.pack(">h", 2) + marks)
        body += chunk(b"INST", struct.pack(">bbbbbbh", unity, 0, 0, 127, 1, 127, 0) +
                      struct.pack(">hhh", 1, 1, 2) + struct.pack(">hhh", 0, 0, 0))
    body += chunk(b"SSND", struct.pack(">II", 0, 0) + struct.pack(f">{len(points)}h", *points))
    open(path, "wb").write(b"FORM" + struct.pack(">I", 4 + len(body)) + b"AIFF" + body)
    return path


def run_tool(*args, status=0):
    done = subprocess.run([os.environ["TARVO_TOOL"], *map(str, args)], capture_output=True, text=True)
    assert status is None or done.returncode == status, done.stderr
    return done


def format_tag(path):
    raw = open(path, "rb").read()
    at = raw.index(b"fmt ")
    return struct.unpack_from("<H", raw, at + 8)[0]


RAMP16 = [((i % 64) - 32) * 1000 for i in range(400)]  # points of 16-bit data


def make_input(kind, d):
    """(path, expected (channels, bits, unity, loop) of the new sample, its points or None)."""
    if kind == "aiff-16":
        path = aiff_write(d / "Bell.aiff", RAMP16, unity=67, loop=(40, 300))
        return path, (1, 16, 67, (40, 300)), RAMP16
    if kind == "float-wav":
        # Past full scale on both sides: clipped to the 24-bit limits, not wrapped round.
        frames = [(1.5,), (-1.5,)] + [((i % 32) / 64 - 0.25,) for i in range(298)]
        path = sf_write(d / "Float Pad.wav", frames, WAV | FLOAT, unity=55, loop=(10, 250))
        expected = [8388607, -8388608] + [round(((i % 32) / 64 - 0.25) * 8388608) for i in range(298)]
        return path, (1, 24, 55, (10, 250)), expected
    if kind == "flac-stereo":
        pcm = make_wav(d / "pcm.wav", [(p * 256, -p * 256) for p in RAMP16], channels=2, bits=24)
        path = d / "Strings.flac"
        subprocess.run([SOX, str(pcm), str(path)], check=True)
        return path, (2, 24, 60, None), [p * 256 for p in RAMP16]
    if kind == "wavex-24-sox":
        pcm = make_wav(d / "pcm.wav", [(p * 256,) for p in RAMP16], bits=24)
        path = d / "Extensible.wav"
        subprocess.run([SOX, str(pcm), "-e", "signed-integer", "-b", "24", str(path)], check=True)
        assert format_tag(path) == 0xFFFE  # sox writes deeper than 16 bits as WAVE_FORMAT_EXTENSIBLE
        return path, (1, 24, 60, None), [p * 256 for p in RAMP16]
    if kind == "wavex-16":
        path = sf_write(d / "Ext16.wav", [(p,) for p in RAMP16], WAVEX | PCM_16,
                        unity=72, loop=(8, 392))
        return path, (1, 16, 72, (8, 392)), RAMP16
    raise AssertionError(kind)


INPUTS = ["aiff-16", "float-wav", "flac-stereo", "wavex-24-sox", "wavex-16"]


@pytest.mark.parametrize("kind", INPUTS)
def test_converted_import_equals_the_tools(kind, small_bank, tmp_path, tool):
    src, (channels, bits, unity, loop), points = make_input(kind, tmp_path)
    with pytest.raises(tarvo.TarvoError) as refused:  # the engine alone does not take it
        with tarvo.open(small_bank) as bank:
            bank.import_wav(src)
    assert refused.value.name == "SF_ERR_FORMAT"

    by_tool = tmp_path / "by_tool.sf2"
    said = run_tool("import", small_bank, src, "--output", by_tool).stderr
    assert "converted " in said and f"to {bits}-bit PCM WAV" in said
    by_binding = tmp_path / "by_binding.sf2"
    with tarvo.open(small_bank) as bank:
        sample = bank.import_audio(src)
        stem = os.path.splitext(os.path.basename(src))[0]
        assert sample.name == (stem + "(L)" if channels == 2 else stem)
        assert (sample.bits, sample.pitch) == (bits, unity)
        if loop is not None:  # both count the loop's end as the first point after it
            assert (sample.loop_start - sample.start, sample.loop_end - sample.start) == loop
        assert (sample.linked is not None) == (channels == 2)
        sample.export_wav(tmp_path / "back.wav")
        bank.save_copy(by_binding)
    assert [f[0] for f in read_wav(tmp_path / "back.wav")[3]] == points
    assert tool("diff", by_tool, by_binding)["same"]
    assert not [p for p in os.listdir(tmp_path) if p.startswith("tarvo-import-")]


def test_plain_pcm_goes_to_the_engine_unconverted(small_bank, tmp_path, monkeypatch):
    # Without libsndfile a plain PCM WAV file still imports; anything else says what is missing.
    monkeypatch.setattr(tarvo._sndfile, "_lib", None)
    monkeypatch.setattr(tarvo._sndfile, "_names", lambda: ["libsndfile-not-here.so.9"])
    pcm = make_wav(tmp_path / "Plain.wav", [(p,) for p in RAMP16])
    aiff = sf_write(tmp_path / "Bell.aiff", [(0.5,)] * 100, AIFF | PCM_16)
    with tarvo.open(small_bank) as bank:
        assert bank.import_audio(pcm).name == "Plain"
        before = [s.name for s in bank.samples]
        with pytest.raises(OSError, match="libsndfile"):
            bank.import_audio(aiff)
        assert [s.name for s in bank.samples] == before
    assert not [p for p in os.listdir(tmp_path) if p.startswith("tarvo-import-")]


def test_three_channels_are_refused_as_by_the_tool(small_bank, tmp_path):
    src = make_wav(tmp_path / "Surround.wav", [(1, 2, 3)] * 100, channels=3)
    said = run_tool("import", small_bank, src, "--output", tmp_path / "out.sf2", status=1).stderr
    assert "3 channels" in said
    with tarvo.open(small_bank) as bank:
        before = [s.name for s in bank.samples]
        with pytest.raises(tarvo.TarvoError) as e:
            bank.import_audio(src)
        assert e.value.name == "SF_ERR_FORMAT"
        assert "it has 3 channels; a sample is mono or a stereo pair" in str(e.value)
        assert [s.name for s in bank.samples] == before
    assert not (tmp_path / "out.sf2").exists()
    assert not [p for p in os.listdir(tmp_path) if p.startswith("tarvo-import-")]


BAD = [
    pytest.param("text", "SF_ERR_FORMAT", id="not-audio"),
    pytest.param("missing", "SF_ERR_OPEN", id="missing-file"),
    pytest.param("short-pcm", "SF_ERR_READ", id="pcm-data-claims-too-much"),
]


@pytest.mark.parametrize("kind, name", BAD)
def test_bad_files_raise_and_leave_the_bank_alone(kind, name, small_bank, tmp_path):
    path = tmp_path / "bad.wav"
    if kind == "text":
        path.write_text("neither RIFF nor FORM nor fLaC: words long enough to be looked at\n")
    elif kind == "short-pcm":
        # The engine refuses it as short, not as a format: no conversion is tried.
        make_wav(path, [(1,)] * 100)
        path.write_bytes(path.read_bytes()[:-60])
    with tarvo.open(small_bank) as bank:
        before = [(s.name, s.length) for s in bank.samples]
        with pytest.raises(tarvo.TarvoError) as e:
            bank.import_audio(path, name="Bad")
        assert e.value.name == name
        assert [(s.name, s.length) for s in bank.samples] == before
    status = run_tool("import", small_bank, path, "--output", tmp_path / "out.sf2", status=None)
    assert status.returncode != 0 and not (tmp_path / "out.sf2").exists()
    assert not [p for p in os.listdir(tmp_path) if p.startswith("tarvo-import-")]


def test_names_from_file_names_follow_the_tool(small_bank, tmp_path, tool):
    # A long name is cut at 20 bytes on a character boundary; a name with dots keeps all but
    # the last extension.
    d = tmp_path / "in"
    d.mkdir()
    long_name = d / ("Ääniöö Sample Long Name.aiff")
    sf_write(long_name, [(0.25,)] * 64, AIFF | PCM_16)
    dotted = sf_write(d / "v1.2.take.aiff", [(0.25,)] * 64, AIFF | PCM_16)
    by_tool = tmp_path / "by_tool.sf2"
    run_tool("import", small_bank, long_name, dotted, "--output", by_tool)
    with tarvo.open(small_bank) as bank:
        names = [bank.import_audio(long_name).name, bank.import_audio(dotted).name]
        bank.save_copy(tmp_path / "by_binding.sf2")
    assert names[1] == "v1.2.take"
    assert len(names[0].encode()) <= 20 and "Ääniöö Sample Long Name".encode().startswith(names[0].encode())
    assert tool("diff", by_tool, tmp_path / "by_binding.sf2")["same"]
