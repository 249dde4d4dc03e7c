"""Generator amounts in the units a person reads and types, as `tarvo show` prints them and
`tarvo set-gen` reads them: seconds and hertz in an instrument, factors in a preset (where
amounts add to the instrument's), decibels, percent, whole numbers for the rest. The readings
and the parsing are tarvokit's (tkGenAmountToText, tkGenAmountFromText), the tool's own."""

from __future__ import annotations

import ctypes
from typing import FrozenSet, Tuple

from . import _kit

_LEVELS = {"preset": _kit.LEVEL_PRESET, "instrument": _kit.LEVEL_INSTRUMENT}


def _table() -> Tuple[Tuple[str, ...], FrozenSet[int], FrozenSet[int], FrozenSet[int]]:
    names, instrument_only, ranges, indices = [], set(), set(), set()
    info = _kit.GenInfo()
    for oper in range(_kit.GEN_COUNT):
        _kit.call("tkGenInfoGet", oper, ctypes.byref(info))
        names.append(info.name.decode())
        if info.flags & _kit.GEN_INSTRUMENT_ONLY:
            instrument_only.add(oper)
        if info.unit == _kit.UNIT_RANGE:
            ranges.add(oper)
        elif info.unit == _kit.UNIT_INDEX:
            indices.add(oper)
    return tuple(names), frozenset(instrument_only), frozenset(ranges), frozenset(indices)


# From tarvokit's generator table: the SoundFont 2 names by operator (0 to 60), the generators
# SoundFont 2 allows only in instrument zones (a preset zone's are ignored by players), those
# that hold a key or velocity range (low and high byte) and those that hold an index (the
# instrument or sample a zone plays).
NAMES, INSTRUMENT_ONLY, RANGES, INDICES = _table()


def name(oper: int) -> str:
    """The SoundFont 2 name of `oper`, or "gen<N>" beyond the table."""
    out = ctypes.create_string_buffer(_kit.GEN_NAME_SIZE)
    _kit.call("tkGenNameGet", oper, out)
    return out.value.decode()


def text(oper: int, raw: int, level: str) -> str:
    """The text `tarvo show` prints for generator `oper` with the stored 16-bit amount `raw`
    at `level` ("preset" or "instrument"): "-1200 timecents (0.5 s)"."""
    reading = _kit.GenReading()
    _kit.call("tkGenAmountToText", oper, raw & 0xFFFF, _LEVELS[level], ctypes.byref(reading))
    return str(reading.text.decode("utf-8", "replace"))


def amount(oper: int, t: str, level: str, not_an_amount: str) -> int:
    """The stored 16-bit amount of generator `oper` for the text `t` at `level`, as `tarvo
    set-gen` reads it; "raw:N" gives N itself. ValueError saying what was expected (for a range
    or an index generator, `not_an_amount`)."""
    if "\0" in t:
        raise ValueError(f"{name(oper)} takes no zero byte in its amount, not {t!r}")
    out = ctypes.c_uint16()

    def refused(code: int, message: str) -> Exception:
        if code == _kit.ERR_NOT_AN_AMOUNT:
            return ValueError(not_an_amount)
        if code in (_kit.ERR_SYNTAX, _kit.ERR_RANGE):
            return ValueError(message)
        return _kit.KitError(code, "tkGenAmountFromText", message)

    _kit.call_with_message("tkGenAmountFromText", oper, t.encode("utf-8"), _LEVELS[level], 0,
                           ctypes.byref(out), refused=refused)
    return out.value
