"""Reviewing banks over the binding: check() lists what a bank editor warns about in a bank,
diff() what differs between two banks. Both are tarvokit's (tkCheckBank, tkDiffBanks), which
`tarvo check` and `tarvo diff` call too: the same rules and texts, on the banks as they stand
in memory."""

from __future__ import annotations

import ctypes
from collections import namedtuple
from typing import Any, List, Optional, Tuple

from . import _kit, _lib
from ._engine import _text
from ._generators import _gen_name, _gen_value

Finding = namedtuple("Finding", "record field text")
Finding.__doc__ = """A warning of check(): the record ('sample "Piano"', 'preset 000:001 "Grand"
layer 2'), the field ("loop", "sample link", a generator name; None for the whole record) and
the text."""

Difference = namedtuple("Difference", "kind record zone field before after")
Difference.__doc__ = """A difference of diff() from bank A to bank B: kind ("info", "preset",
"instrument", "sample"), the record ('instrument "Piano"'), the zone ("split 2"; None for the
record itself), the field (None when the record or zone was added or removed) and the values in
A and in B (None: not there). Generator amounts are numbers (ranges (low, high) tuples), other
values texts as the tool prints them."""


# ---- check ---------------------------------------------------------------------------------

def check(bank: Any) -> List[Any]:
    """The warnings about `bank` that `tarvo check` gives for a bank that loads: stereo links
    that are not mutual or point at a mono sample, loops outside their sample or shorter than
    32 points in a sample played looped, generators not allowed at the zone's level and
    operators that are no generator, stored amounts outside the range SoundFont 2.04 gives the
    generator, samples no instrument plays, instruments no preset plays, a missing isng item,
    names that several presets, instruments or samples share. A list of Finding; empty for a
    clean bank. The rules are tarvokit's (tkCheckBank), the tool's own."""
    findings = ctypes.c_void_p()
    _kit.call("tkCheckBank", bank._b(), ctypes.byref(findings))
    try:
        out = []
        row = _kit.Finding()
        for index in range(_kit.kit.tkFindingsCount(findings)):
            _kit.call("tkFindingGet", findings, index, ctypes.byref(row))
            out.append(Finding(_text(row.record), None if row.field is None else _text(row.field),
                               _text(row.text)))
        return out
    finally:
        _kit.kit.tkFindingsFree(findings)


# ---- diff ----------------------------------------------------------------------------------

def _number_row(row: Any, field: Optional[str], before: Any,
                after: Any) -> Tuple[Any, Any, Any]:
    """A generator's or modulator's row with numbers where the tool prints words: generator
    amounts as the Generators mapping gives them, modulator fields by operator number."""
    if row.what == _kit.DIFF_GEN:
        def value(amount: int) -> Any:
            return _gen_value(_lib.GenRec(row.oper, amount))

        before = value(row.beforeAmount) if row.has & _kit.DIFF_HAS_BEFORE else None
        after = value(row.afterAmount) if row.has & _kit.DIFF_HAS_AFTER else None
    elif row.what == _kit.DIFF_MOD:
        field = (f"modulator 0x{row.modSrc:04X} -> {_gen_name(row.modDest)} "
                 f"(amount source 0x{row.modAmtSrc:04X}, transform {row.modTrans})")
    return field, before, after


def diff(a: Any, b: Any, points: bool = True, words: bool = False) -> List[Any]:
    """What differs from bank A to bank B, as `tarvo diff` reports it: INFO items; presets
    (matched by bank and preset number, or by name when the numbers changed), instruments and
    samples (matched by name, or by list position when the name changed); zone by zone their
    targets, ranges, generators and modulators (zones lined up by their longest common run);
    sample headers and, with points, the sample points. A list of Difference, INFO first, then
    presets, instruments, samples; empty when the banks are the same. Generator amounts are
    numbers (ranges (low, high)) and modulator fields name their operators by number; with
    words, both are the tool's texts ("-1200 timecents (0.5 s)", "modulator Note-On Velocity,
    ... -> initialAttenuation (amount source none, linear)"), so the rows are the tool's own.
    The comparison is tarvokit's (tkDiffBanks), the tool's own."""
    def text(raw: Optional[bytes]) -> Optional[str]:
        return None if raw is None else _text(raw)

    diffs = ctypes.c_void_p()
    _kit.call("tkDiffBanks", a._b(), b._b(), _kit.DIFF_POINTS if points else 0,
              ctypes.byref(diffs))
    try:
        out = []
        row = _kit.DiffRow()
        for index in range(_kit.kit.tkDiffsCount(diffs)):
            _kit.call("tkDiffGet", diffs, index, ctypes.byref(row))
            field, before, after = text(row.field), text(row.before), text(row.after)
            if not words:
                field, before, after = _number_row(row, field, before, after)
            out.append(Difference(_text(row.kind), _text(row.record), text(row.zone), field,
                                  before, after))
        return out
    finally:
        _kit.kit.tkDiffsFree(diffs)
