"""A preset as a bank of its own, and the pruning of what no preset plays, checked against
`tarvo split` and `tarvo prune`."""

import os
import subprocess

import tarvo
from conftest import REAL_BANK


def run_tool(*args):
    out = subprocess.run([os.environ["TARVO_TOOL"], *map(str, args)], capture_output=True,
                         text=True)
    assert out.returncode == 0, out.stderr
    return out.stdout


def test_preset_part_is_the_bank_tarvo_split_writes(tmp_path, tool):
    written = run_tool("split", REAL_BANK, tmp_path / "parts", "--preset", "0:24").split("\n")[0]
    with tarvo.open(REAL_BANK) as gm:
        guitar = gm.presets[0, 24]
        with gm.preset_part(guitar) as part:
            assert [p.number for p in part.presets] == [(0, 24)]
            assert {s.name for s in part.samples} == {s.name for s in guitar.samples}
            assert part.info["INAM"] == gm.info["INAM"]
            part.save(tmp_path / "binding.sf2", version="2.01")
    assert tool("diff", written, tmp_path / "binding.sf2")["same"]


def test_prune_removes_what_tarvo_prune_removes(tmp_path, tool):
    # TimGM6mb with only its first two presets left: most instruments and samples fall idle.
    trimmed = tmp_path / "trimmed.sf2"
    with tarvo.open(REAL_BANK) as gm:
        for preset in list(gm.presets)[2:]:
            preset.delete()
        gm.save_copy(trimmed)
    lines = run_tool("prune", trimmed, "--output", tmp_path / "by_tool.sf2").splitlines()
    with tarvo.open(trimmed) as bank:
        removed = bank.prune()
        assert removed, "the trimmed bank has records no preset plays"
        assert [f'removed {kind} "{name}"' for kind, name in removed] == lines
        assert not [f for f in tarvo.check(bank) if f.text == "no preset plays it"]
        assert bank.prune() == []
        bank.save_copy(tmp_path / "by_binding.sf2")
    assert tool("diff", tmp_path / "by_tool.sf2", tmp_path / "by_binding.sf2")["same"]
