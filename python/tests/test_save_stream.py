"""Saving to a stream: the bytes are those of a save to a file, and those `tarvo save BANK -`
writes to standard output; the bank stays bound to its source."""

import io
import os
import subprocess

import pytest

import tarvo
from conftest import REAL_BANK


def tool_save_to_stdout(bank, *options):
    done = subprocess.run([os.environ["TARVO_TOOL"], "save", str(bank), "-", *options],
                          capture_output=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


@pytest.mark.parametrize("version", [None, "2.00", "2.04"], ids=["kept", "2.00", "2.04"])
@pytest.mark.parametrize("which", ["small", "real"])
def test_stream_bytes_equal_a_file_save_and_the_tool(which, version, small_bank, tmp_path):
    path = small_bank if which == "small" else REAL_BANK
    with tarvo.open(path) as bank:
        stream = io.BytesIO()
        bank.save(stream, version=version)
        bank.save_copy(tmp_path / "copy.sf2", version=version)
        assert bank.path == str(path)  # still bound to its source
        assert stream.getvalue() == (tmp_path / "copy.sf2").read_bytes()
        again = io.BytesIO()
        bank.save_copy(again, version=version)
        assert again.getvalue() == stream.getvalue()
    assert stream.getvalue() == tool_save_to_stdout(path, *(["--version", version] if version else []))
    assert not [n for n in os.listdir(tmp_path) if n.startswith("tarvo-save-")]


def test_an_edited_and_a_new_bank_to_a_stream(small_bank, tmp_path, tool):
    with tarvo.open(small_bank) as bank:
        bank.presets[0, 0].name = "Streamed"
        bank.instruments["Piano"].splits[1].generators["pan"] = 123
        with open(tmp_path / "out.sf2", "wb") as f:
            bank.save_copy(f)
        bank.samples["Piano C4"].export_wav(tmp_path / "still.wav")  # its data is still read
    with tarvo.open(tmp_path / "out.sf2") as back:
        assert back.presets[0, 0].name == "Streamed"
        assert back.instruments["Piano"].splits[1].generators["pan"] == 123
    with tarvo.new("Fresh") as bank:
        stream = io.BytesIO()
        bank.save(stream)
        bank.save_copy(tmp_path / "fresh.sf2")
        assert bank.path is None
    assert stream.getvalue() == (tmp_path / "fresh.sf2").read_bytes()
    assert tool("info", tmp_path / "fresh.sf2")["info"]["INAM"] == "Fresh"


class Broken(io.RawIOBase):
    def writable(self):
        return True

    def write(self, data):
        raise OSError(28, "No space left on device")


def test_a_failing_stream_raises_and_leaves_nothing_behind(small_bank, tmp_path):
    with tarvo.open(small_bank) as bank:
        with pytest.raises(OSError, match="No space"):
            bank.save(Broken())
        with pytest.raises(ValueError):
            bank.save(io.BytesIO(), version="3.0")
        assert len(bank.presets) == 3
    assert not [n for n in os.listdir(tmp_path) if n.startswith("tarvo-save-")]


@pytest.mark.parametrize("sample, pair", [("Piano C4", False), ("Strings R", True)],
                         ids=["mono", "pair"])
def test_a_sample_to_a_stream(sample, pair, small_bank, tmp_path):
    with tarvo.open(small_bank) as bank:
        stream = io.BytesIO()
        bank.samples[sample].export_wav(stream, pair=pair)
        bank.samples[sample].export_wav(tmp_path / "file.wav", pair=pair)
    assert stream.getvalue() == (tmp_path / "file.wav").read_bytes()
    done = subprocess.run([os.environ["TARVO_TOOL"], "export", str(small_bank), sample, "-",
                           *(["--pair"] if pair else [])], capture_output=True)
    assert done.returncode == 0, done.stderr
    assert stream.getvalue() == done.stdout
    assert not [n for n in os.listdir(tmp_path) if n.startswith("tarvo-export-")]


def test_extract_to_a_stream(small_bank, tmp_path):
    done = subprocess.run([os.environ["TARVO_TOOL"], "extract", str(small_bank), "Piano C4", "-"],
                          capture_output=True)
    assert done.returncode == 0, done.stderr
    before = sorted(os.listdir(tmp_path))
    with tarvo.open(small_bank) as bank:
        stream = io.BytesIO()
        assert bank.samples["Piano C4"].extract(stream) is None
    assert stream.getvalue() == done.stdout and len(done.stdout) == 28 + 2 * 100
    assert sorted(os.listdir(tmp_path)) == before  # the engine's data file is gone
