"""Tarvo's own calls: names stored as given (tarvo*SetStoredName), a name another record holds,
kept through a save and seen so by the tool while the ordinary renames go on refusing it; and a
preset's library, genre and morphology (tarvoPreset*HeaderFields)."""

import pytest

import tarvo


def test_names_held_twice_survive_a_save(small_bank, tmp_path, tool):
    saved = tmp_path / "twice.sf2"
    with tarvo.open(small_bank) as bank:
        strings = bank.instruments["Strings"]
        with pytest.raises(tarvo.TarvoError) as e:
            strings.name = "Piano"
        assert e.value.name == "SF_ERR_INSTR_NAME_USED"
        strings.set_stored_name("Piano")
        bank.presets[0, 48].set_stored_name("Grand")
        bank.samples["Strings R"].set_stored_name("Piano C4")
        assert [i.name for i in bank.instruments] == ["Piano", "Piano"]
        with pytest.raises(tarvo.TarvoError):  # a further record still may not take it
            bank.new_instrument("Piano")
        with pytest.raises(tarvo.TarvoError):
            bank.samples["Strings L"].name = "Piano C4"
        bank.save(saved)
    listed = tool("ls", saved)
    assert [i["name"] for i in listed["instruments"]] == ["Piano", "Piano"]
    assert sorted(p["name"] for p in listed["presets"]) == ["Grand", "Grand", "Layered"]
    assert [s["name"] for s in listed["samples"]].count("Piano C4") == 2
    with tarvo.open(saved) as back:
        assert [p.name for p in back.presets].count("Grand") == 2


def test_a_full_name_is_stored_as_it_stands(small_bank):
    with tarvo.open(small_bank) as bank:
        piano = bank.instruments["Piano"]
        piano.set_stored_name("ABCDEFGHIJKLMNOPQRST")  # 20 bytes: no terminator
        assert piano.name == "ABCDEFGHIJKLMNOPQRST"
        assert bank.instruments["ABCDEFGHIJKLMNOPQRST"] == piano
        piano.set_stored_name("Piano")  # the index follows the name
        assert bank.instruments["Piano"] == piano
        with pytest.raises(KeyError):
            bank.instruments["ABCDEFGHIJKLMNOPQRST"]
        with pytest.raises(ValueError):
            piano.set_stored_name("twenty-one bytes long")
    with pytest.raises(ValueError):  # a record of a closed bank
        piano.set_stored_name("Late")


def test_preset_header_fields_are_kept_through_a_save(small_bank, tmp_path, tool):
    saved = tmp_path / "fields.sf2"
    with tarvo.open(small_bank) as bank:
        grand = bank.presets[0, 0]
        assert grand.header_fields == (0, 0, 0)
        grand.header_fields = (1, 0xFFFFFFFF, 3)
        with pytest.raises(ValueError):
            grand.header_fields = (0, 1 << 32, 0)
        with pytest.raises(ValueError):
            grand.header_fields = (-1, 0, 0)
        assert grand.header_fields == (1, 0xFFFFFFFF, 3)  # a refused value changes nothing
        bank.save(saved)
    with tarvo.open(saved) as back:
        assert back.presets[0, 0].header_fields == (1, 0xFFFFFFFF, 3)
        assert back.presets[0, 48].header_fields == (0, 0, 0)
    rows = tool("diff", small_bank, saved, "--headers-only", status=1)["differences"]
    assert {(d["field"], d["before"], d["after"]) for d in rows
            if d["kind"] == "preset"} == {("library", "0", "1"), ("genre", "0", "4294967295"),
                                          ("morphology", "0", "3")}
    with pytest.raises(ValueError):  # a record of a closed bank
        grand.header_fields
