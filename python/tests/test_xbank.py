"""Records between banks (sample, instrument and preset imports) and the searches for where an
instrument or a sample is used, checked against the tool's own commands."""

import ctypes
import os
import subprocess

import pytest

import tarvo
from conftest import REAL_BANK


def run_tool(*args):
    out = subprocess.run([os.environ["TARVO_TOOL"], *map(str, args)], capture_output=True)
    assert out.returncode in (0, 1), out.stderr
    return out


def test_preset_import_matches_the_tool_copy(tmp_path, tool):
    by_tool, by_binding = tmp_path / "tool.sf2", tmp_path / "binding.sf2"
    run_tool("new", by_tool)
    run_tool("copy-preset", REAL_BANK, "0:24", by_tool, "--as", "1:2", "--name", "Nylon")
    with tarvo.open(REAL_BANK) as gm, tarvo.open(by_tool) as target:
        target_path = target.path
        with tarvo.new() as fresh:  # as `tarvo new` makes it (isng EMU8000)
            fresh.info["ISFT"] = target.info["ISFT"]
            copy = fresh.import_preset(gm.presets[0, 24], number=(1, 2), name="Nylon")
            assert copy.number == (1, 2) and copy.name == "Nylon"
            assert [s.name for s in copy.samples] == [s.name for s in gm.presets[0, 24].samples]
            fresh.save(by_binding)
        # the binding's own diff agrees with the tool's
        with tarvo.open(by_binding) as again:
            assert tarvo.diff(target, again) == []
    assert target_path == str(by_tool)
    assert tool("diff", by_tool, by_binding)["same"], run_tool("diff", by_tool, by_binding).stdout


def test_instrument_and_sample_imports(small_bank, tmp_path, tool):
    saved = tmp_path / "out.sf2"
    with tarvo.open(small_bank) as src, tarvo.new("Target") as dst:
        strings = dst.import_instrument(src.instruments["Strings"], name="Str")
        assert [z.sample.name for z in strings.splits] == ["Strings L", "Strings R"]
        # halves are linked again by their names' (L)/(R) only: these two become mono
        assert [z.sample.type for z in strings.splits] == [tarvo.Sample.MONO] * 2
        paired = dst.import_instrument(src.instruments["Strings"], name="Str Pair", pair=True)
        left, right = (z.sample for z in paired.splits)
        assert (left.linked, right.linked) == (right, left)
        assert (left.name, right.name) == ("Strings L(L)", "Strings L(R)")
        lone = dst.import_sample(src.samples["Strings L"], name="Solo")
        assert (lone.name, lone.type, lone.linked) == ("Solo", tarvo.Sample.MONO, None)
        pair = dst.import_sample(src.samples["Strings R"], pair=True)
        assert (pair.name, pair.linked.name) == ("Strings L1(L)", "Strings L1(R)")
        piano = dst.import_instrument(src.instruments["Piano"])
        assert piano.name == "Piano"
        again = dst.import_instrument(src.instruments["Piano"], name="Piano 2")
        assert {s.name for s in again.samples} != {s.name for s in piano.samples}  # copied anew
        dst.save(saved)
    listing = tool("ls", saved, "instruments")
    assert sorted(i["name"] for i in listing["instruments"]) == ["Piano", "Piano 2", "Str", "Str Pair"]


def test_duplicate_check_reuses_or_refuses(small_bank):
    with tarvo.open(small_bank) as src, tarvo.new() as dst:
        dst.import_sample(src.samples["Piano C4"])
        dst.duplicate_check = True
        assert dst.duplicate_check
        with pytest.raises(tarvo.TarvoError) as e:
            dst.import_sample(src.samples["Piano C4"], name="Again")
        assert e.value.name == "SF_ERR_SMPL_DUPLICATE"
        inst = dst.import_instrument(src.instruments["Piano"])
        assert [s.name for s in inst.samples] == ["Piano C4"]  # the one already there
        assert len(dst.samples) == 1
        dst.duplicate_check = False
        dst.import_instrument(src.instruments["Piano"], name="Piano B")
        assert len(dst.samples) == 2


def test_refused_imports_raise_with_their_codes(small_bank):
    with tarvo.open(small_bank) as src, tarvo.open(small_bank) as dst:
        cases = [
            (lambda: dst.import_sample(src.samples["Piano C4"]), "SF_ERR_SMPL_NAME_USED"),
            (lambda: dst.import_instrument(src.instruments["Piano"]), "SF_ERR_INSTR_NAME_USED"),
            (lambda: dst.import_preset(src.presets[0, 0], name="Other"), "SF_ERR_PRESET_ID_USED"),
            (lambda: dst.import_preset(src.presets[0, 0], number=(0, 200)),
             "SF_ERR_PRESET_ID_RANGE"),
        ]
        for call, name in cases:
            with pytest.raises(tarvo.TarvoError) as e:
                call()
            assert e.value.name == name
        counts = (len(dst.samples), len(dst.instruments), len(dst.presets))
        assert counts == (3, 2, 3)  # nothing was added
    with tarvo.open(small_bank) as src, tarvo.new() as dst:
        piano = src.samples["Piano C4"]
        src.close()
        with pytest.raises(ValueError):
            dst.import_sample(piano)


def test_sample_copy_in_the_same_bank(small_bank):
    with tarvo.open(small_bank) as bank:
        solo = bank.samples["Piano C4"].copy("Piano Copy")
        assert (solo.name, solo.length, solo.loop_start - solo.start) == ("Piano Copy", 100, 10)
        pair = bank.samples["Strings R"].copy("unused")
        assert pair.type == tarvo.Sample.LEFT and pair.linked.type == tarvo.Sample.RIGHT
        assert len(bank.samples) == 6


def test_searches_match_where_used(small_bank, tool):
    with tarvo.open(small_bank) as bank:
        for name in ("Piano", "Strings"):
            inst = bank.instruments[name]
            used = tool("where-used", small_bank, "instrument", name)
            assert [p.number for p in inst.presets] == [(p["bank"], p["preset"])
                                                       for p in used["presets"]]
            assert [(l.owner.number, l.owner.layers.index(l) + 1) for l in inst.layers_using] == \
                [((p["bank"], p["preset"]), z["layer"]) for p in used["presets"] for z in p["zones"]]
        for sample in bank.samples:
            used = tool("where-used", small_bank, "sample", sample.name)
            assert [i.name for i in sample.instruments] == [i["name"] for i in used["instruments"]]
            assert [p.number for p in sample.presets] == [(p["bank"], p["preset"])
                                                         for p in used["presets"]]
            assert [(z.owner.name, z.owner.splits.index(z) + 1) for z in sample.splits_using] == \
                [(i["name"], z["split"]) for i in used["instruments"] for z in i["zones"]]
        unused = bank.new_instrument("Nobody")
        assert unused.presets == [] and unused.layers_using == []


def test_searches_on_the_real_bank(tool):
    with tarvo.open(REAL_BANK) as bank:
        sample = bank.samples["Piano C5"]
        used = tool("where-used", REAL_BANK, "sample", "Piano C5")
        assert [p.number for p in sample.presets] == [(p["bank"], p["preset"])
                                                     for p in used["presets"]]
        assert [i.name for i in sample.instruments] == [i["name"] for i in used["instruments"]]


def test_records_of_another_bank_are_refused(small_bank):
    """A zone can only play a record of its own bank: a sample or instrument of another open
    bank raises ValueError and changes neither bank (the engine refuses it as not found)."""
    with tarvo.open(small_bank) as src, tarvo.new() as dst:
        inst = dst.new_instrument("Mine")
        mine = dst.new_preset(0, 0, "Mine")
        foreign_sample = src.samples["Piano C4"]
        foreign_inst = src.instruments["Piano"]
        split = next(z for z in src.instruments["Piano"].splits if not z.is_global)
        layer = next(z for z in src.presets[0, 0].layers if not z.is_global)
        calls = [
            lambda: inst.new_split(foreign_sample),
            lambda: mine.new_layer(foreign_inst),
            lambda: dst.new_instrument("Other", sample=foreign_sample),
            lambda: dst.new_preset(0, 1, "Other", instrument=foreign_inst),
            lambda: split.copy_to(inst),
            lambda: layer.copy_to(mine),
        ]
        for call in calls:
            with pytest.raises(ValueError):
                call()
        with pytest.raises(ValueError):
            split.sample = dst.new_rom_sample("R", 100, 110, 190, 200)
        assert (len(dst.instruments), len(dst.presets)) == (1, 1)
        assert not inst.splits and not mine.layers
        assert split.sample is not None and split.sample.name != "R"
        # The engine itself refuses the handles with the not-found code of their kind.
        out = ctypes.c_void_p()
        assert tarvo._engine._c.sfSplitNew(inst._h(), foreign_sample._h(), ctypes.byref(out)) == 600
        assert tarvo._engine._c.sfLayerNew(mine._h(), foreign_inst._h(), ctypes.byref(out)) == 400
        assert not inst.splits and not mine.layers
