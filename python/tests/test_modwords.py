"""Modulators in the words of `tarvo mods` and `tarvo set-mod`, and set over several zones and
as sample offsets: each compared with what the tool prints or writes."""

import os
import subprocess
from concurrent.futures import ThreadPoolExecutor

import pytest

import tarvo
from conftest import REAL_BANK


def run_tool(*args):
    return subprocess.run([os.environ["TARVO_TOOL"], *map(str, args)], capture_output=True,
                          text=True)


def words_of(entry):
    return (entry["kind"], entry["source"]["text"], entry["destination"]["text"],
            entry["amount"], entry["amountSource"]["text"], entry["transform"]["text"])


@pytest.mark.parametrize("which", ["small", "real"])
def test_words_equal_the_tools(which, small_bank, tool):
    path = small_bank if which == "small" else REAL_BANK
    with tarvo.open(path) as bank:
        records = [("instrument", i + 1, r) for i, r in enumerate(bank.instruments)]
        if which == "small":
            records += [("preset", i + 1, r) for i, r in enumerate(bank.presets)]
        ours = [[(e.kind, *tarvo.modulator_words(e.modulator)) for e in r.modulator_view()]
                for _, _, r in records]
    with ThreadPoolExecutor(4) as pool:
        theirs = list(pool.map(
            lambda r: [words_of(m) for m in tool("mods", path, r[0], f"#{r[1]}")["modulators"]],
            records))
    for (kind, position, _), mine, tools in zip(records, ours, theirs):
        assert mine == tools, f"{kind} #{position}"
    assert sum(len(m) for m in ours) > len(records)


# (source, destination, amount source, transform) as typed: read alike by both, or refused by
# both.
READ = [
    ("cc1", "initialFilterFc", "none", "linear"),
    ("velocity -concave", "initialAttenuation", "none", "linear"),
    ("cc10 bipolar", "pan", "cc7 -switch", "abs"),
    ("pitchwheel bipolar linear", "modLfoToPitch", "wheelrange", "2"),
    ("KEY Negative Convex", "GEN60", "velocity, unipolar", "0"),
    ("gc5 type7", "mod3", "0x0502", "absolute"),
    ("0x0d", "VIBLFOTOPITCH", "polypressure +concave", "0x0"),
    ("link", "gen99", "pressure", "linear"),
]
REFUSED = [
    ("cc128", "pan", "none", "linear"), ("velocity concave convex", "pan", "none", "linear"),
    ("velocity -negative", "pan", "none", "linear"), ("volume", "pan", "none", "linear"),
    ("cc1 bipolar unipolar", "pan", "none", "linear"), ("gc5 type64", "pan", "none", "linear"),
    ("cc1", "loudness", "none", "linear"), ("cc1", "pan", "none", "square"),
    ("cc1", "mod32768", "none", "linear"), ("-1", "pan", "none", "linear"),
]


def tool_set_mod(bank, out, source, dest, amount_source, transform):
    return run_tool("set-mod", bank, "instrument", "Strings", "--zone", "1", "--source", source,
                    "--dest", dest, "--amount", "100", "--amount-source", amount_source,
                    "--transform", transform, "--output", out, "--force")


@pytest.mark.parametrize("fields", READ, ids=[f[0] for f in READ])
def test_words_are_read_as_the_tool_reads_them(fields, small_bank, tmp_path):
    done = tool_set_mod(small_bank, tmp_path / "out.sf2", *fields)
    assert done.returncode == 0, done.stderr
    with tarvo.open(tmp_path / "out.sf2") as by_tool:
        [stored] = by_tool.instruments["Strings"].splits[0].modulators
    source, dest, amount_source, transform = fields
    assert tarvo.modulator(source, dest, 100, amount_source, transform) == stored
    with tarvo.open(small_bank) as bank:
        zone = bank.instruments["Strings"].splits[0]
        zone.set_modulator(source, dest, 100, amount_source, transform)
        assert zone.modulators == [stored]


@pytest.mark.parametrize("fields", REFUSED, ids=[" ".join(f) for f in REFUSED])
def test_words_are_refused_as_the_tool_refuses_them(fields, small_bank, tmp_path):
    done = tool_set_mod(small_bank, tmp_path / "out.sf2", *fields)
    assert done.returncode == 2, done.stderr
    source, dest, amount_source, transform = fields
    with pytest.raises(ValueError):
        tarvo.modulator(source, dest, 100, amount_source, transform)


@pytest.fixture
def two_holders(small_bank, tmp_path):
    """The small bank with the Piano modulator on both Piano zones (960 and 300) and a pan
    modulator on both layers of preset 128:5 (100 and -50)."""
    path = tmp_path / "base.sf2"
    with tarvo.open(small_bank) as bank:
        bank.instruments["Piano"].splits[2].set_modulator(0x0502, 48, 300)
        layered = bank.presets[128, 5]
        layered.layers[0].set_modulator("cc10 bipolar", "pan", 100)
        layered.layers[1].set_modulator("cc10 bipolar", "pan", -50)
        bank.save_copy(path)
    return path


@pytest.mark.parametrize("kind", ["instrument", "preset"])
def test_a_shared_modulator_is_set_as_by_the_tool(kind, two_holders, tmp_path, tool):
    who = ["instrument", "Piano", "--zone", "2", "--zone", "3"] if kind == "instrument" else \
        ["preset", "128:5", "--zone", "1", "--zone", "2"]
    words = ["--source", "velocity -concave", "--dest", "initialAttenuation"] \
        if kind == "instrument" else ["--source", "cc10 bipolar", "--dest", "pan"]
    done = run_tool("set-mod", two_holders, *who, *words, "--amount", "500", "--output",
                    tmp_path / "by_tool.sf2")
    assert done.returncode == 0, done.stderr
    with tarvo.open(two_holders) as bank:
        owner = bank.instruments["Piano"] if kind == "instrument" else bank.presets[128, 5]
        zones = owner.splits[1:] if kind == "instrument" else owner.layers
        owner.set_shared_modulator(zones, words[1], words[3], 500)
        amounts = [m.amount for z in zones for m in z.modulators if m.destination in (48, 17)]
        # average 630 -> 500 (830, 170); average 25 -> 500 (575, 425)
        assert amounts == ([830, 170] if kind == "instrument" else [575, 425])
        assert [e.modulator.amount for e in owner.modulator_view(zones)
                if e.kind == "shared" and e.modulator.destination in (48, 17)] == [500]
        bank.save_copy(tmp_path / "by_binding.sf2")
    assert tool("diff", tmp_path / "by_tool.sf2", tmp_path / "by_binding.sf2")["same"]


def test_a_shared_modulator_that_a_zone_lacks_is_refused(small_bank, tmp_path):
    done = run_tool("set-mod", small_bank, "instrument", "Piano", "--zone", "2", "--zone", "3",
                    "--source", "velocity -concave", "--dest", "initialAttenuation", "--amount",
                    "500", "--output", tmp_path / "out.sf2")
    assert done.returncode == 1 and "every zone must hold it already" in done.stderr
    with tarvo.open(small_bank) as bank:
        piano = bank.instruments["Piano"]
        before = [z.modulators for z in piano.splits]
        with pytest.raises(tarvo.TarvoError) as e:
            piano.set_shared_modulator(piano.splits[1:], "velocity -concave", "initialAttenuation", 500)
        assert e.value.name == "SF_ERR_FAILED" and "every zone must hold" in str(e.value)
        assert [z.modulators for z in piano.splits] == before
        with pytest.raises(ValueError):
            piano.set_shared_modulator([bank.instruments["Strings"].splits[0]], "cc1", "pan", 1)
        with pytest.raises(ValueError):
            piano.set_shared_modulator([], "cc1", "pan", 1)
        with pytest.raises(ValueError):  # amounts are 16-bit, not wrapped round
            piano.splits[1].set_modulator("cc1", "pan", 40000)


def test_a_sample_offset_is_set_as_by_the_tool(small_bank, tmp_path, tool):
    done = run_tool("set-mod", small_bank, "instrument", "Piano", "--zone", "2", "--offset",
                    "loopstart", "--amount", "40000", "--source", "cc1", "--output",
                    tmp_path / "by_tool.sf2")
    assert done.returncode == 0, done.stderr
    with tarvo.open(small_bank) as bank:
        piano = bank.instruments["Piano"]
        piano.set_sample_offset([piano.splits[1]], "loopstart", 40000, source="cc1")
        pairs = piano.sample_offset_pairs([piano.splits[1]])
        assert [(p.offset, p.kind, p.amount) for p in pairs] == [("loopstart", "shared", 40000)]
        assert sorted(m.amount for m in piano.splits[1].modulators if m.source == 0x81) == [1, 7232]
        bank.save_copy(tmp_path / "by_binding.sf2")
        with pytest.raises(tarvo.TarvoError) as e:  # a coarse part past 16 bits
            piano.set_sample_offset(piano.splits[1:], "end", 2_000_000_000, source="cc1")
        assert e.value.code == 700
        with pytest.raises(ValueError):
            piano.set_sample_offset(piano.splits[1:], "middle", 1)
    assert tool("diff", tmp_path / "by_tool.sf2", tmp_path / "by_binding.sf2")["same"]
