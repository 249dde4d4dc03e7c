"""Reading banks through the binding: a builder bank field by field, and a real bank against
the tool's own listing."""

import pytest

import tarvo
from conftest import REAL_BANK


def test_builder_bank_records(small_bank):
    with tarvo.open(small_bank) as bank:
        assert bank.version == (2, 1)
        assert bank.info["INAM"] == "Python Test"
        assert bank.info["ICMT"] == "made by the builder"
        assert "ICOP" not in bank.info
        assert [(p.bank_number, p.preset_number, p.name) for p in bank.presets] == [
            (0, 0, "Grand"), (0, 48, "Ensemble"), (128, 5, "Layered")]
        assert len(bank.presets) == 3 and len(bank.instruments) == 2 and len(bank.samples) == 3

        grand = bank.presets[0, 0]
        glob, layer = grand.layers
        assert glob.is_global and glob.target is None and grand.global_layer == glob
        assert dict(glob.generators) == {"initialAttenuation": 100}
        assert layer.instrument.name == "Piano"

        piano = bank.instruments["Piano"]
        splits = piano.splits
        assert [s.is_global for s in splits] == [True, False, False]
        assert dict(splits[0].generators) == {"attackVolEnv": -1200}
        assert splits[1].key_range == (0, 63) and splits[1].vel_range == (0, 127)
        assert splits[2].key_range == (64, 127) and splits[2].vel_range == (1, 100)
        assert splits[1].generators["initialFilterFc"] == 5000
        assert splits[2].generators["pan"] == -250
        assert splits[1].modulators == [tarvo.Modulator(0x0502, 48, 960, 0, 0)]
        assert splits[2].modulators == []
        assert splits[1].sample == bank.samples["Piano C4"]
        assert set(piano.presets) == {grand, bank.presets[128, 5]}

        c4 = bank.samples["Piano C4"]
        assert (c4.length, c4.rate, c4.pitch, c4.correction, c4.bits) == (100, 44100, 60, -5, 16)
        assert (c4.loop_start - c4.start, c4.loop_end - c4.start) == (10, 90)
        assert c4.type == tarvo.Sample.MONO and not c4.is_rom and c4.linked is None
        left, right = bank.samples["Strings L"], bank.samples["Strings R"]
        assert left.linked == right and right.linked == left
        assert (left.type, right.type) == (tarvo.Sample.LEFT, tarvo.Sample.RIGHT)
        assert bank.instruments["Strings"].samples == [left, right]
        assert bank.presets[128, 5].samples == [c4, left, right]
        assert c4.instruments == [piano]
        assert bank.sample_memory(16) == 2 * 200 and bank.sample_memory(24) == 3 * 200


def test_info_only_open_reads_no_records(small_bank):
    with tarvo.open(small_bank, info_only=True) as bank:
        assert bank.info["INAM"] == "Python Test"
        assert list(bank.presets) == []


@pytest.mark.skipif(not REAL_BANK.exists(), reason="timgm6mb-soundfont is not installed")
def test_real_bank_lists_as_the_tool_does(tool):
    listing = tool("ls", REAL_BANK)
    with tarvo.open(REAL_BANK) as bank:
        assert [(p.bank_number, p.preset_number, p.name) for p in bank.presets] == [
            (p["bank"], p["preset"], p["name"]) for p in listing["presets"]]
        assert [(i.name, len(i.splits)) for i in bank.instruments] == [
            (i["name"], i["splits"]) for i in listing["instruments"]]
        assert [(s.name, s.length, s.rate, s.loop_start, s.type) for s in bank.samples] == [
            (s["name"], s["length"], s["rate"], s["loopStart"], s["type"]) for s in listing["samples"]]
