"""The bank's collections as Python users expect them: the tool's selections, positions and
slices, `in`, records equal when they are the same record, creation calls in the tool's order,
a closed bank refused with TarvoError, paths as os.PathLike."""

import os
import pathlib
import warnings

import pytest

import tarvo

# (collection, selection, what it chooses: (collection, 0-based position in bank order)).
SELECTIONS = [
    ("presets", "0:0", 0), ("presets", "128:5", 2), ("presets", (0, 48), 1),
    ("presets", "Grand", 0), ("presets", "#3", 2), ("presets", "Layered#1", 2),
    ("instruments", "Piano", 0), ("instruments", "#2", 1), ("instruments", "Strings#1", 1),
    ("samples", "Piano C4", 0), ("samples", "#3", 2), ("samples", "Strings R#1", 2),
    ("samples", 1, 1), ("samples", -1, 2),
]


@pytest.mark.parametrize("collection,key,position", SELECTIONS)
def test_selections_choose_as_the_tool_does(small_bank, collection, key, position):
    with tarvo.open(small_bank) as bank:
        records = getattr(bank, collection)
        assert records[key] == list(records)[position]
        assert key in records
        assert records.get(key) == list(records)[position]


# (collection, selection, code, words the KeyError must hold).
MISSING = [
    ("presets", "9:9", 250, "009:009"), ("presets", (9, 9), 250, "009:009"),
    ("presets", "0:x", 250, "'0:x'"), ("presets", "25", 250, "'25'"),
    ("presets", "Nope", 250, "'Nope'"), ("presets", "#4", 250, "#4"),
    ("instruments", "Nope", 400, "'Nope'"), ("instruments", "Piano#2", 400, "'Piano'"),
    ("samples", "#9", 600, "#9"), ("samples", "Kick#2", 600, "'Kick#2'"),
]


@pytest.mark.parametrize("collection,key,code,words", MISSING)
def test_missing_selections_raise_key_errors_naming_them(small_bank, collection, key, code,
                                                          words):
    with tarvo.open(small_bank) as bank:
        records = getattr(bank, collection)
        with pytest.raises(KeyError) as e:
            records[key]
        assert isinstance(e.value, tarvo.TarvoError) and e.value.code == code
        assert words in str(e.value) and "small.sf2" in str(e.value)
        assert key not in records and records.get(key) is None


def test_positions_slices_len_and_membership(small_bank):
    with tarvo.open(small_bank) as bank, tarvo.open(small_bank) as other:
        samples = list(bank.samples)
        assert len(bank.samples) == 3
        assert bank.samples[1:] == samples[1:] and bank.samples[::-1] == samples[::-1]
        with pytest.raises(IndexError):
            bank.samples[3]
        assert samples[0] in bank.samples
        # The same record of another bank, and a record of another kind, are not in it.
        assert other.samples[0] not in bank.samples
        assert bank.instruments[0] not in bank.samples
        with pytest.raises(TypeError):
            bank.samples[1.5]
        with pytest.raises(TypeError):
            bank.instruments[0, 0]


def test_records_equal_and_hash_as_the_same_record(small_bank):
    with tarvo.open(small_bank) as bank, tarvo.open(small_bank) as other:
        a, b = bank.presets["0:0"], bank.presets[0, 0]
        assert a == b and hash(a) == hash(b) and a is not b
        assert len({a, b, bank.presets["Grand"]}) == 1
        assert a != bank.presets[0, 48] and a != other.presets[0, 0]
        zone = bank.instruments["Piano"].splits[1]
        assert zone == bank.samples["Piano C4"].splits_using[0]
        assert {zone: 1}[bank.instruments["Piano"].splits[1]] == 1
        assert bank.samples["Piano C4"] != bank.instruments["Piano"]


def test_creation_reads_as_the_tool_commands(small_bank):
    with tarvo.open(small_bank) as bank:
        with warnings.catch_warnings():
            warnings.simplefilter("error")  # the tool's order warns of nothing
            inst = bank.new_instrument("Bell", sample="Piano C4")
            assert [s.sample for s in inst.splits] == [bank.samples["Piano C4"]]
            one = bank.new_preset(1, 10, "Bell", instrument="Bell")
            two = bank.new_preset("2:0", "Bell Two")
            three = bank.new_preset((3, 1), "Bell Three", instrument=inst)
            copy = one.copy("4:0", "Bell Copy")
        assert [(p.number, p.name) for p in (one, two, three, copy)] == [
            ((1, 10), "Bell"), ((2, 0), "Bell Two"), ((3, 1), "Bell Three"), ((4, 0), "Bell Copy")]
        assert one.layers[0].instrument == inst and two.layers == []
        assert copy.layers[0].instrument == inst
        with pytest.warns(DeprecationWarning):
            old = bank.new_preset("Old", 5, 5, inst)
        with pytest.warns(DeprecationWarning):
            old_copy = old.copy("Old Copy", 5, 6)
        assert (old.number, old.name, old.layers[0].instrument) == ((5, 5), "Old", inst)
        assert (old_copy.number, old_copy.name) == ((5, 6), "Old Copy")
        with pytest.raises(ValueError):
            bank.new_preset("1:x", "Bad")
        with pytest.raises(TypeError):
            bank.new_preset(1, 2)
        with pytest.raises(tarvo.TarvoError) as e:
            bank.new_preset(1, 10, "Taken")
        assert e.value.name == "SF_ERR_PRESET_ID_USED"


def test_a_closed_bank_raises_tarvo_error(small_bank):
    bank = tarvo.open(small_bank)
    preset, zone, sample = bank.presets[0, 0], bank.presets[0, 0].layers[1], bank.samples[0]
    bank.close()
    bank.close()  # harmless
    uses = [lambda: preset.name, lambda: zone.generators["pan"], lambda: sample.rate,
            lambda: len(bank.presets), lambda: bank.presets["0:0"], lambda: bank.info["INAM"],
            lambda: bank.save_copy("x.sf2"), lambda: bank.new_instrument("X"),
            lambda: zone.key_range, lambda: preset.layers]
    for use in uses:
        with pytest.raises(tarvo.TarvoError) as e:
            use()
        assert e.value.name == "SF_ERR_FAILED" and "closed" in str(e.value)
        assert isinstance(e.value, ValueError)


class _Path(os.PathLike):
    """A path-like object that is no str or pathlib path."""

    def __init__(self, path):
        self._path = str(path)

    def __fspath__(self):
        return self._path


def test_paths_may_be_path_like(small_bank, tmp_path):
    with tarvo.open(_Path(small_bank)) as bank:
        bank.save_copy(_Path(tmp_path / "copy.sf2"))
        bank.samples[0].export_wav(_Path(tmp_path / "c4.wav"))
        written = bank.export_all(_Path(tmp_path / "all"))
        assert all(isinstance(w.path, str) for w in written)
        assert bank.import_wav(_Path(tmp_path / "c4.wav"), name="Again").length == 100
        bank.save(pathlib.Path(tmp_path / "saved.sf2"))
        assert bank.path == str(tmp_path / "saved.sf2")
    with tarvo.open(tmp_path / "copy.sf2") as copy:
        assert len(copy.samples) == 3


def test_a_name_two_records_share_is_chosen_by_its_count(flawed_bank):
    with tarvo.open(flawed_bank) as bank:
        monos = [s for s in bank.samples if s.name == "Mono"]
        assert len(monos) == 2
        assert bank.samples["Mono"] == monos[0] and bank.samples["Mono#1"] == monos[0]
        assert bank.samples["Mono#2"] == monos[1]
        with pytest.raises(KeyError) as e:
            bank.samples["Mono#3"]
        assert "no sample #3 named 'Mono': 2 have that name" in str(e.value)


def test_long_operations_report_progress(small_bank, tmp_path):
    from conftest import make_wav
    files = [make_wav(tmp_path / f"tone{i}.wav", [(i * 10,)] * 40) for i in range(3)]
    with tarvo.open(small_bank) as bank:
        calls = []
        written = bank.export_all(tmp_path / "all", progress=lambda d, t: calls.append((d, t)))
        assert calls == [(i + 1, len(written)) for i in range(len(written))] and len(written) == 2
        calls.clear()
        added = bank.import_audio(files, progress=lambda d, t: calls.append((d, t)))
        assert [s.name for s in added] == ["tone0", "tone1", "tone2"]
        assert calls == [(1, 3), (2, 3), (3, 3)]
        assert bank.samples["tone2"] == added[2]
        with pytest.raises(tarvo.TarvoError):
            bank.import_audio([files[0], tmp_path / "missing.wav"])
        assert len(bank.samples) == 7  # the file before the failure stays added


def test_unpack_and_pack_return_the_paths_written(small_bank, tmp_path):
    tree = tmp_path / "tree"
    written = tarvo.unpack(small_bank, tree)
    on_disk = sorted(str(p) for p in tree.rglob("*") if p.is_file())
    assert written[0] == str(tree / "bank.json") and sorted(written) == on_disk
    assert str(tree / "samples" / "Piano C4.flac") in written
    assert tarvo.pack(tree, tmp_path / "packed.sf2") == str(tmp_path / "packed.sf2")
    with tarvo.open(tmp_path / "packed.sf2") as bank:
        assert bank.unpack(tmp_path / "again") == [
            str(tmp_path / "again" / os.path.relpath(p, tree)) for p in written]


def test_long_zone_lists_and_full_generator_sets_read_whole(small_bank):
    # More zones than the bulk read's first buffer holds, and every named generator in one zone.
    with tarvo.open(small_bank) as bank:
        inst = bank.new_instrument("Many")
        made = [inst.new_split("Piano C4") for _ in range(70)]
        assert inst.splits == made and len(inst.splits) == 70
        zone = made[0]
        settable = [n for n in range(61) if n not in (41, 42, 43, 44, 53, 54, 55, 59, 60)
                    and n not in (14, 18, 19, 20, 49)]
        for n in settable:
            zone.generators[n] = 1
        names = [tarvo.GENERATORS[n] for n in settable]
        assert sorted(zone.generators) == sorted(names)
        assert dict(zone.generators.items()) == {name: 1 for name in names}
        assert len(zone.generators) == len(settable) and names[0] in zone.generators
