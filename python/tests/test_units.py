"""Generator amounts in the units of `tarvo show` and `tarvo set-gen`: the texts the binding
writes equal the tool's for every generator (and the descriptions for every modulator) of
TimGM6mb and of the builder bank, and each text of a table is read to the amount the tool
stores for it, or refused with the tool's words."""

import os
import subprocess
from concurrent.futures import ThreadPoolExecutor

import pytest

import tarvo
from conftest import REAL_BANK


def shown(tool, bank, kind, position):
    """Per zone: the generators' texts by name, and the modulators as show describes them."""
    doc = tool("show", bank, kind, f"#{position}")[kind]
    return [({g["name"]: g["text"] for g in z["generators"]},
             [(m["srcText"], m["destText"], m["amount"], m["amtSrcText"], m["transText"])
              for m in z["modulators"]]) for z in doc["zones"]]


@pytest.mark.parametrize("which", ["small", "real"])
def test_texts_equal_the_tools(which, small_bank, tool):
    path = small_bank if which == "small" else REAL_BANK
    with tarvo.open(path) as bank:
        records = [("preset", i + 1, p) for i, p in enumerate(bank.presets)] + \
            [("instrument", i + 1, r) for i, r in enumerate(bank.instruments)]
        ours = []
        for kind, _, record in records:
            zones = record.layers if kind == "preset" else record.splits
            ours.append([({tarvo.GENERATORS[n] if isinstance(n, int) else n: z.generators.text(n)
                           for n in z.generators if n not in ("keyRange", "velRange", "instrument",
                                                              "sampleID")},
                          [tuple(tarvo.modulator_description(m)) for m in z.modulators])
                         for z in zones])
    with ThreadPoolExecutor(4) as pool:
        theirs = list(pool.map(lambda r: shown(tool, path, r[0], r[1]), records))
    compared = modulators = 0
    for (kind, position, _), mine, tools in zip(records, ours, theirs):
        tools = [({k: v for k, v in g.items() if k not in ("keyRange", "velRange")}, m)
                 for g, m in tools]
        assert mine == tools, f"{kind} #{position}"
        compared += sum(len(g) for g, _ in mine)
        modulators += sum(len(m) for _, m in mine)
    assert compared > (1000 if which == "real" else 5) and modulators > 0


# (level, generator, text): read by both, or refused by both.
READ = [
    ("instrument", "attackVolEnv", "0.5"), ("instrument", "attackVolEnv", "0.5s"),
    ("instrument", "attackVolEnv", "0.25 S"), ("instrument", "attackVolEnv", "2e-3"),
    ("instrument", "attackVolEnv", "0x1p-3"), ("instrument", "attackVolEnv", "raw:-1200"),
    ("instrument", "attackVolEnv", "raw:65535"), ("instrument", "releaseVolEnv", "100"),
    ("instrument", "releaseVolEnv", "250ms"), ("instrument", "attackVolEnv", "2 MS"),
    ("instrument", "initialFilterFc", "440"), ("instrument", "initialFilterFc", "440Hz"),
    ("instrument", "initialFilterFc", "1999.5 hz"), ("instrument", "freqVibLFO", "8.176"),
    ("instrument", "initialAttenuation", "6"), ("instrument", "initialAttenuation", "6dB"),
    ("instrument", "modLfoToVolume", "-3.25dB"), ("instrument", "initialAttenuation", "0.05"),
    ("instrument", "initialAttenuation", "0.15"), ("instrument", "sustainVolEnv", "96 db"),
    ("instrument", "pan", "50"), ("instrument", "pan", "50%"), ("instrument", "pan", "-50.05%"),
    ("instrument", "reverbEffectsSend", "12.5 %"), ("instrument", "coarseTune", "12"),
    ("instrument", "coarseTune", "-12 semitones"), ("instrument", "coarseTune", "+7"),
    ("instrument", "fineTune", "-50 cents"), ("instrument", "keynum", "60 key"),
    ("instrument", "overridingRootKey", "-1"), ("instrument", "sampleModes", "3"),
    ("instrument", "exclusiveClass", "5 "), ("instrument", "startAddrsOffset", "100 samples"),
    ("instrument", "startAddrsCoarseOffset", "2 32768 samples"),
    ("instrument", "scaleTuning", "50 cents/key"),
    ("instrument", "keynumToVolEnvDecay", "100 timecents/key"), ("instrument", "unused1", "3"),
    ("preset", "attackVolEnv", "2"), ("preset", "attackVolEnv", "x0.5"),
    ("preset", "decayModEnv", "X4"), ("preset", "initialFilterFc", "2"),
    ("preset", "initialAttenuation", "6dB"), ("preset", "sampleModes", "raw:1"),
    ("preset", "coarseTune", "-2"),
]
REFUSED = [
    ("instrument", "attackVolEnv", "0"), ("instrument", "attackVolEnv", "-1"),
    ("instrument", "attackVolEnv", "abc"), ("instrument", "attackVolEnv", " 0.5"),
    ("instrument", "attackVolEnv", "inf"), ("instrument", "attackVolEnv", "1e-400"),
    ("instrument", "attackVolEnv", "1e12"), ("instrument", "attackVolEnv", "raw:70000"),
    ("instrument", "attackVolEnv", "raw:1.5"), ("instrument", "initialFilterFc", "0Hz"),
    ("instrument", "initialAttenuation", "3276.8"), ("instrument", "initialAttenuation", "1_0"),
    ("instrument", "pan", "left"), ("instrument", "coarseTune", "1.5"),
    ("instrument", "coarseTune", "99999"), ("instrument", "coarseTune", "1234567890123"),
    ("instrument", "sampleModes", "loop"), ("preset", "attackVolEnv", "0"),
    ("preset", "attackVolEnv", "0.5s"), ("preset", "sampleModes", "1"),
    ("instrument", "keyRange", "0-64"), ("instrument", "sampleID", "raw:0"),
    # outside the SoundFont 2.04 ranges
    ("instrument", "releaseVolEnv", "100000"), ("instrument", "releaseVolEnv", "200s"),
    ("instrument", "initialFilterFc", "19999.5 hz"), ("instrument", "initialAttenuation", "-3.25dB"),
    ("instrument", "pan", "150%"), ("instrument", "coarseTune", "121"),
    ("instrument", "keynum", "128"), ("instrument", "sampleModes", "4"),
    ("preset", "pan", "100.1%"), ("instrument", "attackVolEnv", "0.5ms"),
]


def tool_set_gen(bank, out, level, gen, text):
    who = ["preset", "0:0"] if level == "preset" else ["instrument", "Piano"]
    return subprocess.run([os.environ["TARVO_TOOL"], "set-gen", str(bank), *who, "--zone", "2",
                           gen, text, "--output", str(out), "--force"],
                          capture_output=True, text=True)


@pytest.mark.parametrize("level, gen, text", READ, ids=[f"{l}-{g}-{t}" for l, g, t in READ])
def test_a_text_is_read_as_the_tool_reads_it(level, gen, text, small_bank, tmp_path):
    out = tmp_path / "out.sf2"
    done = tool_set_gen(small_bank, out, level, gen, text)
    assert done.returncode == 0, done.stderr
    with tarvo.open(out) as by_tool, tarvo.open(small_bank) as bank:
        owner = (lambda b: b.presets[0, 0]) if level == "preset" else (lambda b: b.instruments["Piano"])
        zone = (owner(bank).layers if level == "preset" else owner(bank).splits)[1]
        expected = (owner(by_tool).layers if level == "preset" else owner(by_tool).splits)[1] \
            .generators[gen]
        assert tarvo.generator_amount(gen, text, level) == expected
        assert zone.set_generator(gen, text) == expected
        assert zone.generators[gen] == expected


@pytest.mark.parametrize("level, gen, text", REFUSED, ids=[f"{l}-{g}-{t}" for l, g, t in REFUSED])
def test_a_text_is_refused_as_the_tool_refuses_it(level, gen, text, small_bank, tmp_path):
    done = tool_set_gen(small_bank, tmp_path / "out.sf2", level, gen, text)
    assert done.returncode == 2, done.stderr  # a usage error
    with tarvo.open(small_bank) as bank:
        zone = (bank.presets[0, 0].layers if level == "preset" else bank.instruments["Piano"].splits)[1]
        before = dict(zone.generators)
        with pytest.raises(ValueError) as e:
            zone.set_generator(gen, text)
        assert dict(zone.generators) == before
    if gen not in ("keyRange", "sampleID"):  # the tool names its own commands there
        assert f"tarvo: {e.value}" in done.stderr
