"""Views of deleted records raise TarvoError on every use, and paths with a zero byte are
refused before any C call reads them short."""

import pytest

import tarvo


def _uses(record):
    """Each use of a record or zone view, as (label, call)."""
    def rename():
        record.name = "Renamed"

    uses = [("name", lambda: record.name), ("rename", rename)]
    if isinstance(record, (tarvo.Layer, tarvo.Split)):
        def set_gen():
            record.generators["pan"] = 10

        uses = [("generators", lambda: dict(record.generators.items())),
                ("set generator", set_gen), ("key range", lambda: record.key_range)]
    return uses


def _deleted(bank, kind):
    """A view of a record or zone of `kind` that was deleted, with the code its uses raise."""
    if kind == "preset":
        preset = next(p for p in bank.presets if p.name == "Ensemble")
        preset.delete()
        return preset, 250
    if kind == "layer of a deleted preset":
        preset = next(p for p in bank.presets if p.name == "Ensemble")
        layer = preset.layers[0]
        preset.delete()
        return layer, 250
    if kind == "split":
        instrument = next(i for i in bank.instruments if i.name == "Piano")
        split = instrument.splits[1]
        split.delete()
        return split, 450
    if kind == "instrument":
        instrument = bank.new_instrument("Spare")
        instrument.delete()
        return instrument, 400
    raise AssertionError(kind)


KINDS = ["preset", "layer of a deleted preset", "split", "instrument"]


@pytest.mark.parametrize("kind", KINDS)
def test_every_use_of_a_deleted_record_raises(kind, small_bank):
    with tarvo.open(small_bank) as bank:
        record, code = _deleted(bank, kind)
        for label, use in _uses(record):
            with pytest.raises(tarvo.TarvoError) as e:
                use()
            assert e.value.code == code, label


def test_records_that_stay_work_after_a_delete(small_bank):
    with tarvo.open(small_bank) as bank:
        grand = next(p for p in bank.presets if p.name == "Grand")
        next(p for p in bank.presets if p.name == "Ensemble").delete()
        grand.name = "Still Here"
        assert [p.name for p in bank.presets if p.name == "Still Here"] == ["Still Here"]
        # A new record the engine makes is live, wherever its memory came from.
        made = bank.new_instrument("Fresh")
        assert made.name == "Fresh"


@pytest.mark.parametrize("call", ["open", "save", "import"])
def test_a_path_with_a_zero_byte_is_refused(call, small_bank, tmp_path):
    with tarvo.open(small_bank) as bank:
        target = str(tmp_path / "n.sf2") + "\0.txt"
        with pytest.raises(ValueError):
            if call == "open":
                tarvo.open(str(small_bank) + "\0.txt")
            elif call == "save":
                bank.save(target)
            else:
                bank.import_wav(str(tmp_path / "x.wav") + "\0.txt")
    assert not (tmp_path / "n.sf2").exists()
