"""unpack, pack and split run the tarvo tool that belongs to the loaded library: a tree unpacked,
edited in one JSON value and packed again shows exactly that change; a broken tree raises
ToolError with the tool's located message and writes nothing."""

import json
import os
import shutil
import subprocess
import sys

import pytest

import tarvo
from conftest import REAL_BANK


def edit_json(path, change):
    doc = json.loads(path.read_text())
    change(doc)
    path.write_text(json.dumps(doc, indent=2))


def test_an_edit_of_one_value_is_the_only_change(small_bank, tmp_path):
    tree = tmp_path / "tree"
    tarvo.unpack(small_bank, tree)
    assert (tree / "samples" / "Piano C4.flac").is_file()
    tarvo.pack(tree, tmp_path / "as_is.sf2")
    edit_json(tree / "samples" / "Piano C4.json", lambda d: d.update(originalPitch=62))
    tarvo.pack(tree, tmp_path / "edited.sf2")
    with tarvo.open(small_bank) as source, tarvo.open(tmp_path / "as_is.sf2") as as_is, \
            tarvo.open(tmp_path / "edited.sf2") as edited:
        assert [d.record for d in tarvo.diff(source, as_is)] == ["INFO ISFT"]  # the save's stamp
        assert tarvo.diff(as_is, edited) == [
            tarvo.Difference("sample", 'sample "Piano C4"', None, "original pitch", "60", "62")]
        assert edited.samples["Piano C4"].pitch == 62


def test_a_generator_edit_and_wav_samples(small_bank, tmp_path):
    tree = tmp_path / "tree"
    tarvo.unpack(small_bank, tree, wav=True)
    assert (tree / "samples" / "Piano C4.wav").is_file()
    assert not (tree / "samples" / "Piano C4.flac").exists()

    def louder(doc):
        gen = doc["zones"][1]["generators"][0]
        assert gen["name"] == "initialFilterFc"
        del gen["value"]  # value and raw must agree: change one, drop the other
        gen["raw"] = 6000

    tarvo.pack(tree, tmp_path / "as_is.sf2", version="2.04")
    edit_json(tree / "instruments" / "Piano.json", louder)
    tarvo.pack(tree, tmp_path / "edited.sf2", version="2.04")
    with tarvo.open(tmp_path / "as_is.sf2") as as_is, tarvo.open(tmp_path / "edited.sf2") as edited:
        assert edited.version == (2, 4)
        changes = tarvo.diff(as_is, edited)
        assert [(d.kind, d.record, d.field, d.before, d.after) for d in changes] == [
            ("instrument", 'instrument "Piano"', "initialFilterFc", 5000, 6000)]


BROKEN = [
    pytest.param("syntax", "instruments/Piano.json: line ", id="malformed-json"),
    pytest.param("disagree", "instruments/Piano.json: /zones/1/generators/0", id="value-and-raw"),
    pytest.param("no-sample", "instruments/Piano.json: /zones/1/sample", id="unknown-sample"),
]


@pytest.mark.parametrize("fault, located", BROKEN)
def test_a_broken_tree_raises_the_tools_message_and_writes_nothing(fault, located, small_bank,
                                                                   tmp_path):
    tree = tmp_path / "tree"
    tarvo.unpack(small_bank, tree)
    piano = tree / "instruments" / "Piano.json"
    if fault == "syntax":
        piano.write_text(piano.read_text().replace('"velocity": [1, 100],', '"velocity": [1, 100]'))
    elif fault == "disagree":
        piano.write_text(piano.read_text().replace('"raw": 5000', '"raw": 5001'))
    else:
        edit_json(piano, lambda d: d["zones"][1].update(sample="No Such Sample"))
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(tarvo.ToolError) as e:
        tarvo.pack(tree, tmp_path / "out.sf2")
    assert located in e.value.message, e.value.message
    assert "nothing written" in e.value.message and e.value.status != 0
    assert located in str(e.value)
    assert sorted(os.listdir(tmp_path)) == before  # no bank, no temporary file


def test_refusals_and_paths_that_look_like_options(small_bank, tmp_path, monkeypatch):
    tarvo.unpack(small_bank, tmp_path / "tree")
    with pytest.raises(tarvo.ToolError) as e:  # not into a tree that is there
        tarvo.unpack(small_bank, tmp_path / "tree")
    assert str(tmp_path / "tree") in e.value.message
    tarvo.pack(tmp_path / "tree", tmp_path / "out.sf2")
    with pytest.raises(tarvo.ToolError, match="exists"):
        tarvo.pack(tmp_path / "tree", tmp_path / "out.sf2")
    tarvo.pack(tmp_path / "tree", tmp_path / "out.sf2", force=True)
    with pytest.raises(tarvo.ToolError):
        tarvo.pack(tmp_path / "tree", tmp_path / "v.sf2", version="3.0")
    monkeypatch.chdir(tmp_path)
    tarvo.unpack("out.sf2", "--wav")  # a directory of that name, not the option
    assert (tmp_path / "--wav" / "samples" / "Piano C4.flac").is_file()


def test_split_writes_the_banks_of_preset_part(tmp_path):
    written = tarvo.split(REAL_BANK, tmp_path / "parts", presets=[(0, 24), (0, 0)])
    assert len(written) == 2
    assert sorted(os.path.basename(p) for p in written) == sorted(os.listdir(tmp_path / "parts"))
    with tarvo.open(REAL_BANK) as gm:
        for path, number in zip(written, [(0, 24), (0, 0)]):
            with tarvo.open(path) as part, gm.preset_part(gm.presets[number]) as expected:
                assert [p.number for p in part.presets] == [number]
                assert [d for d in tarvo.diff(expected, part) if d.record != "INFO ISFT"] == []
    with pytest.raises(tarvo.ToolError, match="no preset 127:099"):
        tarvo.split(REAL_BANK, tmp_path / "none", presets=[(127, 99)])


def test_the_tool_is_the_one_beside_the_library(tmp_path):
    env = {k: v for k, v in os.environ.items() if k != "TARVO_TOOL"}
    show = [sys.executable, "-c", "import tarvo; print(tarvo.tool_path())"]
    found = subprocess.run(show, env=env, capture_output=True, text=True, check=True).stdout.strip()
    assert os.path.samefile(found, os.environ["TARVO_TOOL"])
    lonely = tmp_path / "lib"
    lonely.mkdir()
    shutil.copy(os.environ["TARVO_LIBRARY"], lonely / "libTARVO32.so.1")
    env["TARVO_LIBRARY"] = str(lonely / "libTARVO32.so.1")
    missing = subprocess.run(show, env=env, capture_output=True, text=True)
    assert missing.returncode != 0 and "FileNotFoundError" in missing.stderr
    assert "set TARVO_TOOL" in missing.stderr


def test_an_open_bank_is_unpacked_with_its_edits(small_bank, tmp_path):
    with tarvo.open(small_bank) as bank:
        bank.presets[0, 48].name = "Edited Ensemble"
        bank.instruments["Strings"].splits[0].generators["pan"] = -300
        bank.unpack(tmp_path / "tree")
        assert bank.path == str(small_bank)
        assert (tmp_path / "tree" / "presets" / "000-048 Edited Ensemble.json").is_file()
        tarvo.pack(tmp_path / "tree", tmp_path / "packed.sf2")
        with tarvo.open(tmp_path / "packed.sf2") as packed:
            assert tarvo.diff(bank, packed) == []  # the save stamped ISFT in both
    assert not [n for n in os.listdir(tmp_path) if n.startswith("tarvo-unpack-")]
