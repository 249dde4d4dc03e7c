"""Samples out to WAV files and in from them through the binding; WAV fixtures are written and
read by the tests' own code."""

import pytest

import tarvo
from conftest import make_wav, read_wav

RAMP = [i * 100 for i in range(100)]  # the small bank's "Piano C4"


def test_export_writes_the_points_pitch_and_loop(small_bank, tmp_path):
    out = tmp_path / "piano.wav"
    with tarvo.open(small_bank) as bank:
        bank.samples["Piano C4"].export_wav(out)
    channels, bits, rate, frames, smpl = read_wav(out)
    assert (channels, bits, rate) == (1, 16, 44100)
    assert [f[0] for f in frames] == RAMP
    assert smpl == (60, 10, 89)  # the loop's last point, not the one after it


def test_export_of_a_pair_is_one_stereo_file(small_bank, tmp_path):
    out = tmp_path / "strings.wav"
    with tarvo.open(small_bank) as bank:
        bank.samples["Strings R"].export_wav(out, pair=True)  # either half gives the pair
    channels, bits, rate, frames, _ = read_wav(out)
    assert (channels, bits, rate) == (2, 16, 22050)
    assert frames == [(3, -3)] * 50  # left channel first


@pytest.mark.parametrize("bits", [8, 16, 24], ids=["8-bit", "16-bit", "24-bit"])
def test_import_of_a_mono_file(bits, small_bank, tmp_path):
    scale = {8: 1, 16: 200, 24: 50000}[bits]
    points = [((i % 50) - 25) * scale for i in range(300)]
    wav = make_wav(tmp_path / "Pluck.wav", [(p,) for p in points], bits=bits, rate=32000,
                   smpl=(64, 20, 199))
    saved = tmp_path / "out.sf2"
    with tarvo.open(small_bank) as bank:
        sample = bank.import_wav(wav)
        assert sample.name == "Pluck"
        assert (sample.length, sample.rate, sample.pitch) == (300, 32000, 64)
        assert (sample.loop_start - sample.start, sample.loop_end - sample.start) == (20, 200)
        assert sample.bits == (24 if bits == 24 else 16)
        bank.save(saved)  # 2.04 when the new sample is 24-bit, else 2.01
    with tarvo.open(saved) as bank:
        back = tmp_path / "back.wav"
        bank.samples["Pluck"].export_wav(back)
    _, out_bits, _, frames, _ = read_wav(back)
    widen = 256 if bits == 8 else 1  # 8-bit data is kept as 16-bit
    assert out_bits == (24 if bits == 24 else 16)
    assert [f[0] for f in frames] == [p * widen for p in points]


def test_import_of_a_stereo_file_makes_a_linked_pair(small_bank, tmp_path, tool):
    wav = make_wav(tmp_path / "Pad.wav", [(i, -i) for i in range(64)], channels=2)
    saved = tmp_path / "out.sf2"
    with tarvo.open(small_bank) as bank:
        left = bank.import_wav(wav, name="Wide")
        right = left.linked
        assert (left.name, right.name) == ("Wide(L)", "Wide(R)")
        assert (left.type, right.type) == (tarvo.Sample.LEFT, tarvo.Sample.RIGHT)
        assert (left.loop_start - left.start, left.loop_end - left.start) == (8, 56)
        assert left.pitch == 60
        again = bank.import_wav(wav, name="Wide")  # a taken base gets a copy number
        assert again.name != "Wide(L)" and again.name.endswith("(L)")
        bank.save(saved)
    samples = {s["name"]: s for s in tool("ls", saved, "samples")["samples"]}
    assert samples["Wide(L)"]["linked"] == "Wide(R)"
    assert samples["Wide(R)"]["length"] == 64


BAD_WAVS = [
    pytest.param("missing", 3, "SF_ERR_OPEN", id="missing-file"),
    pytest.param("float", 4096, "SF_ERR_FORMAT", id="not-pcm"),
    pytest.param("text", 4096, "SF_ERR_FORMAT", id="not-riff"),
    pytest.param("short-data", 2, "SF_ERR_READ", id="data-claims-too-much"),
]


@pytest.mark.parametrize("kind, code, name", BAD_WAVS)
def test_bad_wav_files_raise_and_leave_the_bank_alone(kind, code, name, small_bank, tmp_path):
    path = tmp_path / f"{kind}.wav"
    if kind == "float":
        make_wav(path, [(0,)] * 10, fmt_tag=3)
    elif kind == "text":
        path.write_text("just words, long enough to look at: no RIFF header here at all\n")
    elif kind == "short-data":
        make_wav(path, [(1,)] * 100)
        raw = bytearray(path.read_bytes())
        path.write_bytes(bytes(raw[:-60]))
    with tarvo.open(small_bank) as bank:
        before = [s.name for s in bank.samples]
        with pytest.raises(tarvo.TarvoError) as e:
            bank.import_wav(path, name="Bad")
        assert (e.value.code, e.value.name) == (code, name)
        assert [s.name for s in bank.samples] == before


def test_export_errors(small_bank, tmp_path):
    with tarvo.open(small_bank) as bank:
        rom = bank.new_rom_sample("Rom Piano", 0, 10, 90, 100)
        with pytest.raises(tarvo.TarvoError) as e:
            rom.export_wav(tmp_path / "rom.wav")
        assert e.value.name == "SF_ERR_SMPL_NOT_FOUND"
        with pytest.raises(tarvo.TarvoError) as e:
            bank.samples["Piano C4"].export_wav(tmp_path / "no-such-dir" / "x.wav")
        assert e.value.name == "SF_ERR_CREATE"
        bank.samples["Piano C4"].export_wav(tmp_path / "mono.wav", pair=True)
    assert read_wav(tmp_path / "mono.wav")[0] == 1  # a mono sample: a one-channel file
    assert not (tmp_path / "rom.wav").exists()
