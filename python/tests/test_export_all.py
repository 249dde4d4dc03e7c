"""Bank.export_all against `tarvo export BANK --all DIR`: the same files under the same names
(compared as bytes, names and contents), and the bank's own pairs as stereo files."""

import os
import subprocess

import pytest

import tarvo
from conftest import REAL_BANK, read_wav


def tool_export_all(bank, directory):
    done = subprocess.run([os.environ["TARVO_TOOL"], "export", str(bank), "--all", str(directory)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stderr


def tree(directory):
    d = os.fsencode(directory)
    return {name: open(os.path.join(d, name), "rb").read() for name in sorted(os.listdir(d))}


@pytest.mark.parametrize("which", ["awkward", "real"])
def test_the_same_files_as_the_tool(which, awkward_bank, tmp_path):
    bank_path = awkward_bank if which == "awkward" else REAL_BANK
    tool_export_all(bank_path, tmp_path / "by_tool")
    with tarvo.open(bank_path) as bank:
        written = bank.export_all(tmp_path / "by_binding")
        pairs = [e for e in written if len(e.samples) == 2]
        assert all(l.type == tarvo.Sample.LEFT and l.linked == r for l, r in (e.samples for e in pairs))
        exported = [s for e in written for s in e.samples]
        assert sorted(exported, key=hash) == sorted([s for s in bank.samples if not s.is_rom], key=hash)
        assert len(written) == len(exported) - len(pairs)
    expected = tree(tmp_path / "by_tool")
    assert tree(tmp_path / "by_binding") == expected
    assert sorted(os.fsencode(os.path.basename(e.path)) for e in written) == list(expected)
    if which == "awkward":
        assert sorted(expected) == sorted([
            b"Kick_Snare.wav", b"Hat_Open.wav", b"Tom_1.wav", b"Tom_1 (2).wav", b"Tom_1 (3).wav",
            b"Q____.wav", b"Bell_Ring.wav", b"Caf\xe9.wav", b"Dots.wav", b"Blank.wav", b"_.wav",
            b"Same.wav", b"Same (2).wav", b"Piano.wav", b"Str.wav", b"Organ Left.wav",
            b"One Sided(L).wav", b"One Sided(R).wav", b"Deep.wav"])
        assert [os.path.basename(e.path) for e in pairs] == ["Piano.wav", "Str.wav", "Organ Left.wav"]
        channels, bits, _, frames, smpl = read_wav(tmp_path / "by_binding" / "Piano.wav")
        assert (channels, bits, smpl[0]) == (2, 24, 65)  # the unity note of the right half
    assert not [n for n in os.listdir(tmp_path / "by_binding") if n.startswith(".")]


def test_existing_files_are_replaced_and_a_file_is_no_directory(small_bank, tmp_path):
    out = tmp_path / "out"
    out.mkdir()
    (out / "Piano C4.wav").write_bytes(b"old")
    (out / "Other.txt").write_bytes(b"kept")
    with tarvo.open(small_bank) as bank:
        written = bank.export_all(out)
        assert [os.path.basename(e.path) for e in written] == ["Piano C4.wav", "Strings.wav"]
        assert read_wav(out / "Piano C4.wav")[0] == 1
        assert (out / "Other.txt").read_bytes() == b"kept"
        (tmp_path / "file").write_bytes(b"x")
        with pytest.raises(NotADirectoryError):
            bank.export_all(tmp_path / "file")
        with pytest.raises(FileNotFoundError):  # one level is made, as the tool makes it
            bank.export_all(tmp_path / "no" / "such")
    assert sorted(os.listdir(out)) == ["Other.txt", "Piano C4.wav", "Strings.wav"]


def test_a_failed_export_leaves_no_temporary_files(small_bank, tmp_path):
    out = tmp_path / "out"
    with tarvo.open(small_bank) as bank:
        bank.close_file()
        with open(small_bank, "r+b") as f:  # the file is no longer the loaded one
            f.truncate(200)
        with pytest.raises(tarvo.TarvoError) as e:
            bank.export_all(out)
        assert e.value.name == "SF_ERR_OPEN"
    assert os.listdir(out) == []
