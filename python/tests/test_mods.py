"""Modulator views through the binding: the defaults, the merged view of chosen zones and the
paired sample-offset view, held against `tarvo mods`."""

import pytest

import tarvo
from conftest import REAL_BANK


def tool_entries(doc):
    return [(m["kind"], (m["source"]["value"], m["destination"]["value"], m["amount"],
                         m["amountSource"]["value"], m["transform"]["value"]))
            for m in doc["modulators"]]


def test_default_modulators():
    defaults = tarvo.default_modulators()
    assert len(defaults) == 10
    assert defaults[0] == tarvo.Modulator(0x0502, 48, 960, 0, 0)  # velocity to attenuation
    assert defaults[-1].destination == 52  # the pitch wheel goes to fineTune
    # a source without a controller matches whatever its direction and curve
    assert tarvo.default_amount(tarvo.Modulator(0x0502, 48, 0, 0, 0)) == 960
    assert tarvo.default_amount(tarvo.Modulator(0x0002, 48, 0, 0, 0)) == 0
    assert tarvo.default_amount(defaults[0], level="preset") == 0


VIEWS = [
    pytest.param("instrument", "Piano", None, id="instrument-all-zones"),
    pytest.param("instrument", "Piano", [2], id="instrument-one-zone"),
    pytest.param("instrument", "Piano", [2, 3], id="instrument-shared"),
    pytest.param("preset", "0:0", None, id="preset-all-layers"),
    pytest.param("preset", "128:5", [1, 2], id="preset-two-layers"),
]


@pytest.mark.parametrize("what, name, zones", VIEWS)
def test_view_matches_the_tool(what, name, zones, small_bank, tmp_path, tool):
    # a modulator the two Piano splits share, with different amounts
    with tarvo.open(small_bank) as bank:
        bank.instruments["Piano"].splits[2].set_modulator(0x0502, 48, 400)
        bank.instruments["Piano"].splits[1].set_modulator(0x0081, 17, 300)
        bank.presets[128, 5].layers[0].set_modulator(0x0081, 17, 100)
        bank.presets[128, 5].layers[1].set_modulator(0x0081, 17, 51)
        path = tmp_path / "mods.sf2"
        bank.save_copy(path)
    with tarvo.open(path) as bank:
        owner = bank.instruments[name] if what == "instrument" else \
            bank.presets[tuple(int(n) for n in name.split(":"))]
        zone_list = owner.splits if what == "instrument" else owner.layers
        chosen = None if zones is None else [zone_list[n - 1] for n in zones]
        mine = [(e.kind, tuple(e.modulator)) for e in owner.modulator_view(chosen)]
    args = [a for n in zones or [] for a in ("--zone", n)]
    assert mine == tool_entries(tool("mods", path, what, name, *args))
    if zones == [2, 3]:
        assert ("shared", (0x0502, 48, (960 + 400) // 2, 0, 0)) in mine


def test_views_of_the_real_bank(tool):
    with tarvo.open(REAL_BANK) as bank:
        for inst in list(bank.instruments)[:8]:
            mine = [(e.kind, tuple(e.modulator)) for e in inst.modulator_view()]
            assert mine == tool_entries(tool("mods", REAL_BANK, "instrument", inst.name))


def test_sample_offset_pairs(small_bank, tmp_path, tool):
    with tarvo.open(small_bank) as bank:
        split = bank.instruments["Piano"].splits[1]
        split.set_modulator(0x0081, 0, 100)  # start: fine ...
        split.set_modulator(0x0081, 4, 2)  # ... and coarse
        split.set_modulator(0x0081, 3, -7)  # loop end without a coarse part
        path = tmp_path / "pairs.sf2"
        bank.save_copy(path)
    with tarvo.open(path) as bank:
        inst = bank.instruments["Piano"]
        pairs = inst.sample_offset_pairs([inst.splits[1]])
        assert [(p.offset, p.amount) for p in pairs] == [("start", 2 * 32768 + 100),
                                                         ("loopend", -7)]
        assert inst.sample_offset_pairs([inst.splits[2]]) == []
    doc = tool("mods", path, "instrument", "Piano", "--zone", "2", "--pairs")
    assert [(p["offset"], p["kind"], p["amount"], p["source"]["value"]) for p in doc["pairs"]] == \
        [(p.offset, p.kind, p.amount, p.modulator.source) for p in pairs]


def test_zones_of_another_record_are_refused(small_bank):
    with tarvo.open(small_bank) as bank:
        with pytest.raises(ValueError):
            bank.instruments["Piano"].modulator_view(bank.instruments["Strings"].splits)
        empty = bank.new_instrument("Empty")
        assert empty.modulator_view() == [] and empty.sample_offset_pairs() == []
