"""Bad input raises TarvoError (code and SF_ERR_ name) and never takes the interpreter down."""

import pytest

import tarvo

CASES = [
    pytest.param("missing", 3, "SF_ERR_OPEN", id="missing-file"),
    pytest.param("text", 4096, "SF_ERR_FORMAT", id="not-a-bank"),
    pytest.param("truncated", 2, "SF_ERR_READ", id="truncated-pdta"),
    pytest.param("empty", 2, "SF_ERR_READ", id="empty-file"),
]


@pytest.mark.parametrize("kind, code, name", CASES)
def test_bad_files(kind, code, name, tmp_path, truncated_bank):
    path = {"missing": tmp_path / "none.sf2", "truncated": truncated_bank}.get(kind, tmp_path / f"{kind}.sf2")
    if kind == "text":
        path.write_text("RIFF? no, just some words that are long enough to read\n")
    elif kind == "empty":
        path.write_bytes(b"")
    with pytest.raises(tarvo.TarvoError) as e:
        tarvo.open(path)
    assert (e.value.code, e.value.name) == (code, name)
    assert name in str(e.value)


def test_refused_edits(small_bank):
    with tarvo.open(small_bank) as bank:
        with pytest.raises(tarvo.TarvoError) as e:
            bank.new_preset("Grand", 5, 5)
        assert (e.value.code, e.value.name) == (252, "SF_ERR_PRESET_NAME_USED")
        with pytest.raises(tarvo.TarvoError) as e:
            bank.presets[0, 0].preset_number = 48
        assert e.value.name == "SF_ERR_PRESET_ID_USED"
        with pytest.raises(tarvo.TarvoError) as e:
            bank.instruments["Piano"].delete()
        assert e.value.name == "SF_ERR_INSTR_IN_USE"
        with pytest.raises(tarvo.TarvoError) as e:
            bank.presets[0, 0].layers[1].generators["keyRange"] = (0, 10)
        assert e.value.name == "SF_ERR_GEN_FIXED"
        with pytest.raises(tarvo.TarvoError) as e:
            bank.presets[0, 0].layers[1].key_range = (90, 10)
        assert e.value.name == "SF_ERR_GEN_RANGE"
        with pytest.raises(KeyError):
            del bank.presets[0, 0].layers[1].generators["pan"]
        with pytest.raises(ValueError):
            bank.new_instrument("x" * 21)
        with pytest.raises(ValueError):
            bank.save("copy.sf2", version="3.0")


def test_lookups_raise_not_found(small_bank):
    with tarvo.open(small_bank) as bank:
        for lookup, code in ((lambda: bank.presets[9, 9], 250), (lambda: bank.instruments["Nope"], 400),
                             (lambda: bank.samples["Nope"], 600)):
            with pytest.raises(tarvo.NotFound) as e:
                lookup()
            assert e.value.code == code and isinstance(e.value, KeyError)
        assert (0, 0) in bank.presets and "Nope" not in bank.instruments


def test_records_of_a_closed_bank_are_refused(small_bank):
    bank = tarvo.open(small_bank)
    preset = bank.presets[0, 0]
    bank.close()
    bank.close()  # a second close does nothing
    with pytest.raises(ValueError):
        preset.name
    with pytest.raises(ValueError):
        list(bank.presets)


def test_context_manager_releases_the_bank(small_bank):
    # The engine holds at most 30 banks: 40 opened one after another fit only if each with-block
    # releases its bank.
    for _ in range(40):
        with tarvo.open(small_bank) as bank:
            assert len(bank.presets) == 3
    held = [tarvo.new() for _ in range(30)]
    try:
        with pytest.raises(tarvo.TarvoError) as e:
            tarvo.new()
        assert e.value.name == "SF_ERR_NOMEM"
    finally:
        for b in held:
            b.close()
