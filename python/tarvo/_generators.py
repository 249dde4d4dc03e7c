"""Generators: their SoundFont 2 names, a zone's generators as a mapping, and amounts in the
units `tarvo show` prints and `tarvo set-gen` reads."""

from __future__ import annotations

import ctypes
from typing import TYPE_CHECKING, Any, Iterator, List, MutableMapping, Tuple, Union

from . import _lib, _units
from ._engine import _c, _call, _walk
from ._errors import TarvoError

if TYPE_CHECKING:  # zones hold their generators; this module is below them
    from ._zones import _Zone

#: A generator as the calls take it: its SoundFont 2 name or its operator number.
GenKey = Union[str, int]
#: An amount as the mapping gives it: a signed int, or (low, high) for a range.
GenValue = Union[int, Tuple[int, int]]


# The SoundFont 2 names by operator (0 to 60), from tarvokit's generator table.
GENERATORS = _units.NAMES
_GEN_NUMBER = {name: i for i, name in enumerate(GENERATORS)}
_RANGE_GENS = _units.RANGES
_INDEX_GENS = _units.INDICES


def _gen_number(key: GenKey) -> int:
    if isinstance(key, str):
        try:
            return _GEN_NUMBER[key]
        except KeyError:
            raise KeyError(f"no SoundFont 2 generator is called {key!r}") from None
    if isinstance(key, int) and 0 <= key <= 0xFFFF:
        return key
    raise KeyError(key)


def _gen_key(number: int) -> GenKey:
    return GENERATORS[number] if number < len(GENERATORS) else number


def _gen_value(rec: Any) -> GenValue:
    amount = int(rec.amount)
    if rec.oper in _RANGE_GENS:
        return (amount & 0xFF, amount >> 8)
    if rec.oper in _INDEX_GENS:
        return amount
    return amount - 0x10000 if amount & 0x8000 else amount


def _gen_amount(number: int, value: GenValue) -> int:
    if number in _RANGE_GENS:
        lo, hi = value  # type: ignore[misc]
        return (int(lo) & 0xFF) | ((int(hi) & 0xFF) << 8)
    amount = int(value)  # type: ignore[arg-type]
    if not -0x8000 <= amount <= 0xFFFF:
        raise ValueError(f"generator amount {amount} does not fit in 16 bits")
    return amount & 0xFFFF


class Generators(MutableMapping[GenKey, GenValue]):
    """A zone's generators by SoundFont 2 name ("initialFilterFc"; operators without a name by
    number). Amounts are signed ints, ranges (low, high) tuples. Setting replaces the amount in
    place or adds the generator; the ranges and the zone's target have their own properties."""

    def __init__(self, zone: _Zone) -> None:
        self._zone = zone

    def _records(self) -> List[Tuple[int, GenValue]]:
        z = self._zone
        h = z._h()
        kind = z._kind
        return _walk(f"sf{kind}GetFirstGen", (f"sf{kind}GetNextGen", lambda _rec: (h,)), (h,),
                     lambda r: (r.oper, _gen_value(r)), out_type=_lib.GenRec, empty_codes=(552,))

    def __getitem__(self, key: GenKey) -> GenValue:
        number = _gen_number(key)
        for oper, value in self._records():
            if oper == number:
                return value
        raise KeyError(key)

    def __iter__(self) -> Iterator[GenKey]:
        return iter([_gen_key(oper) for oper, _ in self._records()])

    def __len__(self) -> int:
        return len(self._records())

    def __setitem__(self, key: GenKey, value: GenValue) -> None:
        number = _gen_number(key)
        rec = _lib.GenRec(number, _gen_amount(number, value))
        _call(f"sf{self._zone._kind}SetGen", self._zone._h(), ctypes.byref(rec))

    def __delitem__(self, key: GenKey) -> None:
        number = ctypes.c_uint16(_gen_number(key))
        code = getattr(_c, f"sf{self._zone._kind}DelGen")(self._zone._h(), ctypes.byref(number))
        if code == 552:
            raise KeyError(key)
        if code != 0:
            raise TarvoError(code, f"sf{self._zone._kind}DelGen")

    def text(self, key: GenKey) -> str:
        """The generator's amount as `tarvo show` prints it at this zone's level ("-1200
        timecents (0.5 s)"); KeyError when the zone has no such generator."""
        number = _gen_number(key)
        return generator_text(number, self[key], self._zone._level)

    def __repr__(self) -> str:
        return f"Generators({dict(self.items())!r})"


def generator_text(gen: GenKey, value: GenValue, level: str = "instrument") -> str:
    """The text `tarvo show` prints for generator `gen` (name or number) with `value` (as the
    Generators mapping gives it) in a zone of `level`, "instrument" or "preset": seconds and
    hertz in an instrument, factors in a preset, decibels, percent, plain numbers."""
    number = _gen_number(gen)
    return _units.text(number, _gen_amount(number, value), _level(level))


def generator_amount(gen: GenKey, text: Union[str, int, float],
                     level: str = "instrument") -> GenValue:
    """The amount (as the Generators mapping takes it) of generator `gen` for `text` in the
    units `tarvo set-gen` reads at `level`: in an instrument seconds for times ("0.25",
    "0.25s") and hertz for frequencies ("440Hz"), in a preset a factor for both ("2", "x0.5");
    decibels ("6dB"), percent ("50%"), whole numbers for the rest; "raw:N" the stored amount N.
    ValueError saying what was expected."""
    number = _gen_number(gen)
    not_an_amount = (f"{_gen_name(number)} is not set as a generator: key_range and vel_range "
                     "set the ranges, new_layer and new_split (or target) what a zone plays")
    raw = _units.amount(number, str(text), _level(level), not_an_amount)
    return _gen_value(_lib.GenRec(number, raw))


def _level(level: str) -> str:
    if level not in ("instrument", "preset"):
        raise ValueError(f"level {level!r} is not 'instrument' or 'preset'")
    return level


def _gen_name(number: int) -> str:
    return _units.name(number)
