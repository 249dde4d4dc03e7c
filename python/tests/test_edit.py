"""Editing and saving through the binding; the saved files are read back by the tool."""

import os

import pytest

import tarvo


def test_edits_survive_a_save(small_bank, tmp_path, tool):
    out = tmp_path / "edited.sf2"
    with tarvo.open(small_bank) as bank:
        grand = bank.presets[0, 0]
        grand.name = "Concert Grand"
        grand.preset_number = 1
        layer = grand.layers[1]
        layer.key_range = (21, 108)
        layer.generators["coarseTune"] = -12
        del grand.global_layer.generators["initialAttenuation"]
        split = bank.instruments["Piano"].splits[1]
        split.generators["initialFilterFc"] = 6000  # replaced in place
        split.generators[57] = 3  # exclusiveClass by number
        pad = bank.new_instrument("Pad", bank.samples["Strings L"])
        pad.new_split(bank.samples["Strings R"]).vel_range = (64, 127)
        bank.new_preset("Pad", 1, 2, pad)
        bank.presets[128, 5].delete()
        bank.info["ICOP"] = "Public domain"
        bank.save(out, version="2.04")
        assert bank.path == str(out)

    with tarvo.open(out) as bank:
        assert bank.version == (2, 4)
        assert bank.info["ICOP"] == "Public domain"
        assert [(p.bank_number, p.preset_number, p.name) for p in bank.presets] == [
            (1, 2, "Pad"), (0, 1, "Concert Grand"), (0, 48, "Ensemble")]
        grand = bank.presets[0, 1]
        assert grand.global_layer is not None and dict(grand.global_layer.generators) == {}
        assert grand.layers[1].key_range == (21, 108)
        assert grand.layers[1].generators["coarseTune"] == -12
        split = bank.instruments["Piano"].splits[1]
        assert split.generators["initialFilterFc"] == 6000
        assert split.generators["exclusiveClass"] == 3
        pad = bank.instruments["Pad"]
        assert [s.sample.name for s in pad.splits] == ["Strings L", "Strings R"]
        assert pad.splits[1].vel_range == (64, 127)

    listing = tool("ls", out)
    assert [p["name"] for p in listing["presets"]] == ["Pad", "Concert Grand", "Ensemble"]


def test_save_copy_keeps_the_bank_on_its_source(small_bank, tmp_path):
    copy = tmp_path / "copy.sf2"
    with tarvo.new("Fresh") as bank:
        assert bank.info["INAM"] == "Fresh"
        inst = bank.new_instrument("Empty")
        bank.new_preset("Empty", 0, 0, inst)
        bank.save_copy(copy)
        assert bank.path is None
    with tarvo.open(copy) as again:
        assert [p.name for p in again.presets] == ["Empty"]
        assert again.presets[0, 0].layers[0].instrument.name == "Empty"


def test_rom_sample_and_extract(small_bank, tmp_path):
    with tarvo.open(small_bank) as bank:
        rom = bank.new_rom_sample("Rom Piano", 100, 200, 300, 400)
        assert rom.is_rom and rom.type == 0x8001 and (rom.start, rom.end) == (100, 400)
        with pytest.raises(tarvo.TarvoError) as e:
            bank.new_rom_sample("Bad", 10, 5, 20, 30)
        assert (e.value.code, e.value.name) == (608, "SF_ERR_SMPL_POINTS")
        path = bank.samples["Piano C4"].extract()
        try:
            assert os.path.getsize(path) == 28 + 2 * 100
        finally:
            os.remove(path)


def test_sample_edits(small_bank):
    with tarvo.open(small_bank) as bank:
        c4 = bank.samples["Piano C4"]
        c4.rate = 48000
        c4.name = "Piano Middle C"
        assert (c4.rate, c4.name) == (48000, "Piano Middle C")
        with pytest.raises(tarvo.TarvoError) as e:
            bank.samples["Strings L"].name = "Piano Middle C"
        assert e.value.name == "SF_ERR_SMPL_NAME_USED"
        left = bank.samples["Strings L"]
        left.unlink()
        assert left.linked is None
        with pytest.raises(tarvo.TarvoError) as e:
            c4.delete()
        assert e.value.name == "SF_ERR_SMPL_IN_USE"


def test_bank_numbers(small_bank):
    with tarvo.open(small_bank) as bank:
        assert bank.bank_numbers == [0, 128]
        bank.copy_bank_number(0, 3)
        assert bank.bank_numbers == [0, 3, 128]
        assert {p.name for p in bank.presets if p.bank_number == 3} == {"Grand1", "Ensemble1"}
        bank.delete_bank_number(128)
        assert bank.bank_numbers == [0, 3]
        with pytest.raises(tarvo.TarvoError) as e:
            bank.delete_bank_number(128)
        assert e.value.code == 800


def test_modulator_edits_survive_a_save(small_bank, tmp_path):
    out = tmp_path / "mods.sf2"
    with tarvo.open(small_bank) as bank:
        split = bank.instruments["Piano"].splits[1]
        old = split.modulators[0]
        split.set_modulator(old.source, old.destination, 480, old.amount_source, old.transform)
        split.set_modulator(0x0081, 8, -2400)  # a second one goes to the head
        layer = bank.presets[0, 48].layers[0]
        layer.set_modulator(0x0502, 48, 100)
        layer.delete_modulator(tarvo.Modulator(0x0502, 48, 0, 0, 0))
        with pytest.raises(KeyError):
            layer.delete_modulator(tarvo.Modulator(0x0502, 48, 0, 0, 0))
        bank.save(out)
    with tarvo.open(out) as bank:
        assert bank.instruments["Piano"].splits[1].modulators == [
            tarvo.Modulator(0x0081, 8, -2400, 0, 0), tarvo.Modulator(0x0502, 48, 480, 0, 0)]
        assert bank.presets[0, 48].layers[0].modulators == []


def test_change_source_after_the_file_moved(small_bank, tmp_path):
    moved = tmp_path / "moved.sf2"
    with tarvo.open(small_bank) as bank:
        bank.samples["Piano C4"].export_wav(tmp_path / "before.wav")
        with pytest.raises(tarvo.TarvoError) as e:  # the source is open
            bank.change_source(moved)
        assert e.value.name == "SF_ERR_FAILED"
        bank.close_file()
        os.rename(small_bank, moved)
        with pytest.raises(tarvo.TarvoError):  # the old path leads nowhere
            bank.samples["Piano C4"].export_wav(tmp_path / "lost.wav")
        bank.change_source(moved)
        assert bank.path == str(moved)
        bank.samples["Piano C4"].export_wav(tmp_path / "after.wav")
        bank.save(tmp_path / "saved.sf2")
    assert (tmp_path / "after.wav").read_bytes() == (tmp_path / "before.wav").read_bytes()
    with tarvo.open(tmp_path / "saved.sf2") as back:
        assert back.samples["Piano C4"].length == 100
