"""check() and diff() built over the binding, held against `tarvo check` and `tarvo diff`."""

import pytest

import tarvo
from conftest import REAL_BANK


def tool_findings(tool, path):
    doc = tool("check", path, status=None)
    return [(w["record"], w["field"], w["text"]) for w in doc["warnings"]]


@pytest.mark.parametrize("which", ["flawed", "small", "real"])
def test_check_reports_what_the_tool_reports(which, flawed_bank, small_bank, tool):
    path = {"flawed": flawed_bank, "small": small_bank, "real": REAL_BANK}[which]
    with tarvo.open(path) as bank:
        found = [tuple(f) for f in tarvo.check(bank)]
    assert found == tool_findings(tool, path)
    if which == "flawed":
        fields = {(r, f) for r, f, _ in found}
        assert ('sample "Lonely"', "sample link") in fields
        assert ('preset 000:001 "Odd Gens" layer 1', "unused1") in fields
        assert ('sample "Short"', "loop") in fields and ('instrument "Unused"', None) in fields
        names = [(r, t) for r, f, t in found if f == "name"]
        assert names == [
            ('preset 000:001 "Odd Gens"', '2 presets have this name (#1, #2); '
                                          'choose one as "#N" or "NAME#K"'),
            ('instrument "Unused"', '2 instruments have this name (#3, #4); '
                                    'choose one as "#N" or "NAME#K"'),
            ('sample "Mono"', '2 samples have this name (#1, #9); choose one as "#N" or "NAME#K"')]


def test_check_of_a_clean_bank_is_empty(small_bank, tmp_path):
    with tarvo.open(small_bank) as bank:
        bank.info["isng"] = "EMU8000"
        assert tarvo.check(bank) == []
        bank.samples["Piano C4"].loop_end = bank.samples["Piano C4"].end + 1
        assert tarvo.check(bank) == [tarvo.Finding('sample "Piano C4"', "loop",
                                                   "10-101 lies outside the sample (0-100)")]


def comparable(rows):
    """Difference rows as both sides spell them: generator amounts are numbers in the binding
    and texts with units in the tool, modulator fields numbers in one and words in the other."""
    out = []
    for kind, record, zone, field, before, after in rows:
        if field is not None and field.startswith("modulator"):
            field = "modulator"
        elif field in tarvo.GENERATORS or (field or "").startswith("gen"):
            before, after = before is not None, after is not None
        out.append((kind, record, zone, field, before, after))
    return out


def edit(bank):
    bank.info["INAM"] = "Changed"
    grand = bank.presets[0, 0]
    grand.preset_number = 3  # found again by its name
    grand.layers[1].key_range = (10, 90)
    bank.presets[0, 48].name = "Strings Ens"
    piano = bank.instruments["Piano"]
    piano.splits[1].generators["initialFilterFc"] = 7000
    del piano.global_split.generators["attackVolEnv"]
    piano.splits[2].set_modulator(0x0502, 48, 500)
    piano.new_split(bank.samples["Strings L"]).generators["pan"] = -300  # a zone added
    bank.instruments["Strings"].name = "Strings 2"  # a rename, matched by position
    c4 = bank.samples["Piano C4"]
    c4.rate = 48000
    c4.loop_start = c4.start + 12
    bank.new_preset("Extra", 2, 0, bank.instruments["Strings 2"])
    bank.presets[0, 48].header_fields = (0, 7, 0xFFFFFFFF)  # genre and morphology


def test_diff_reports_what_the_tool_reports(small_bank, tmp_path, tool):
    edited = tmp_path / "edited.sf2"
    with tarvo.open(small_bank) as bank:
        edit(bank)
        bank.save_copy(edited)
    with tarvo.open(small_bank) as a, tarvo.open(edited) as b:
        mine = tarvo.diff(a, b)
        assert tarvo.diff(b, b) == []
        worded = tarvo.diff(a, b, words=True)
    theirs = tool("diff", small_bank, edited, status=1)["differences"]
    assert comparable(mine) == comparable(
        [(d["kind"], d["record"], d["zone"], d["field"], d["before"], d["after"]) for d in theirs])
    assert worded == [tarvo.Difference(d["kind"], d["record"], d["zone"], d["field"], d["before"],
                                       d["after"]) for d in theirs]
    assert any(d.field.startswith("modulator Note-On Velocity") for d in worded if d.field)
    by_field = {(d.record, d.zone, d.field): d for d in mine}
    assert by_field['instrument "Piano"', "split 2", "initialFilterFc"][4:] == (5000, 7000)
    assert by_field['sample "Piano C4"', None, "sample rate"][4:] == ("44100", "48000")
    assert by_field['preset 000:003 "Grand"', None, "numbers"][4:] == ("000:000", "000:003")
    assert by_field['instrument "Strings 2"', None, "name"][4:] == ('"Strings"', '"Strings 2"')
    grand = next(d.record for d in mine if d.record.startswith("preset 000:048"))
    assert by_field[grand, None, "genre"][4:] == ("0", "7")
    assert by_field[grand, None, "morphology"][4:] == ("0", "4294967295")
    assert (grand, None, "library") not in by_field


def test_diff_finds_changed_points(tmp_path, small_bank, tool):
    wav_a, wav_b = tmp_path / "a.wav", tmp_path / "b.wav"
    from conftest import make_wav
    make_wav(wav_a, [(i,) for i in range(40)])
    make_wav(wav_b, [(i if i not in (7, 30) else -1,) for i in range(40)])
    banks = []
    for wav in (wav_a, wav_b):
        with tarvo.open(small_bank) as bank:
            bank.import_wav(wav, name="Data")
            banks.append(tmp_path / f"{wav.stem}.sf2")
            bank.save_copy(banks[-1])
    with tarvo.open(banks[0]) as a, tarvo.open(banks[1]) as b:
        rows = tarvo.diff(a, b)
        assert tarvo.diff(a, b, points=False) == []
    text = "2 points differ, the first at point 7"
    assert rows == [tarvo.Difference("sample", 'sample "Data"', None, "points", text, text)]
    assert tool("diff", banks[0], banks[1], status=1)["differences"][0]["before"] == text


def test_diff_of_the_real_bank_with_an_import(tmp_path, tool):
    out = tmp_path / "gm.sf2"
    with tarvo.open(REAL_BANK) as gm:
        gm.delete_bank_number(128)
        gm.presets[0, 0].delete()
        gm.save_copy(out)
    with tarvo.open(REAL_BANK) as a, tarvo.open(out) as b:
        mine = tarvo.diff(a, b, points=False)
        worded = tarvo.diff(a, b, points=False, words=True)
    theirs = tool("diff", REAL_BANK, out, "--headers-only", status=1)["differences"]
    assert comparable(mine) == comparable(
        [(d["kind"], d["record"], d["zone"], d["field"], d["before"], d["after"]) for d in theirs])
    assert worded == [tarvo.Difference(d["kind"], d["record"], d["zone"], d["field"], d["before"],
                                       d["after"]) for d in theirs]
    assert ("preset", 'preset 000:000 "Piano 1"', None, None, "present", None) in mine
