"""Modulators: the record, the merged views' entries, the words of `tarvo mods` and
`tarvo show`, and the SoundFont 2 default modulators."""

from __future__ import annotations

import ctypes
from collections import namedtuple
from typing import Any, Callable, List, Optional, Union

from . import _lib, _modwords
from ._engine import _c, _call


Modulator = namedtuple("Modulator", "source destination amount amount_source transform")
Modulator.__doc__ = "A SoundFont 2 modulator record: 16-bit operators and a signed amount."
ModulatorEntry = namedtuple("ModulatorEntry", "kind modulator")
ModulatorEntry.__doc__ = "An entry of a merged modulator view: kind default, global or shared."
PairEntry = namedtuple("PairEntry", "offset kind modulator amount")
PairEntry.__doc__ = "A sample-offset modulator with fine and coarse parts joined in one amount."
_VIEW_KINDS = ("default", "global", "shared")
_PAIR_OFFSETS = _modwords.pair_offsets()


def _modulator(rec: Any) -> Modulator:
    return Modulator(rec.srcOper, rec.destOper, rec.amount, rec.amtSrcOper, rec.transOper)


def _mod_rec(mod: Modulator) -> Any:
    return _lib.ModRec(mod.source, mod.destination, mod.amount, mod.amount_source, mod.transform)


ModulatorWords = namedtuple("ModulatorWords", "source destination amount amount_source transform")
ModulatorWords.__doc__ = "A modulator's fields in the words of `tarvo mods` (the amount a number)."


def modulator_words(mod: Modulator) -> ModulatorWords:
    """`mod`'s fields in the words `tarvo mods` prints and `tarvo set-mod` reads: sources as
    "velocity -concave", "cc1 bipolar"; the destination by generator name ("modN" for another
    modulator's amount); the transform "linear" or "abs"."""
    return ModulatorWords(_modwords.source_words(mod.source),
                          _modwords.dest_words(mod.destination), mod.amount,
                          _modwords.source_words(mod.amount_source),
                          _modwords.transform_words(mod.transform))


def modulator_description(mod: Modulator) -> ModulatorWords:
    """`mod`'s fields as `tarvo show` and `tarvo diff` describe them ("Note-On Velocity,
    concave, unipolar, negative", "initialAttenuation", ..., "absolute value")."""
    return ModulatorWords(_modwords.describe_source(mod.source),
                          _modwords.describe_dest(mod.destination), mod.amount,
                          _modwords.describe_source(mod.amount_source),
                          _modwords.describe_transform(mod.transform))


def _field(value: Union[int, str], parse: Callable[[str], Optional[int]], what: str) -> int:
    if isinstance(value, str):
        out = parse(value)
        if out is None:
            raise ValueError(f"{what} '{value}' is not one this system reads (see tarvo set-mod "
                             "--help)")
        return out
    value = int(value)
    if not 0 <= value <= 0xFFFF:
        raise ValueError(f"{what} {value} does not fit in 16 bits")
    return value


Field = Union[int, str]


def modulator(source: Field, destination: Field, amount: int, amount_source: Field = 0,
              transform: Field = 0) -> Modulator:
    """A Modulator from numbers or from the words `tarvo set-mod` reads (see modulator_words):
    modulator("velocity -concave", "initialAttenuation", 960). ValueError for a field that is
    neither, or an amount outside -32768 to 32767."""
    amount = int(amount)
    if not -0x8000 <= amount <= 0x7FFF:
        raise ValueError(f"modulator amount {amount} is not from -32768 to 32767")
    return Modulator(_field(source, _modwords.parse_source, "source"),
                     _field(destination, _modwords.parse_dest, "destination"), amount,
                     _field(amount_source, _modwords.parse_source, "amount source"),
                     _field(transform, _modwords.parse_transform, "transform"))


def default_modulators() -> List[Modulator]:
    """The ten SoundFont 2 default modulators of the instrument level, in their order."""
    rec = _lib.ModRec()
    _call("sfSplitGetFirstMasterDefaultModulator", ctypes.byref(rec))
    out = [_modulator(rec)]
    while _c.sfSplitGetNextMasterDefaultModulator(ctypes.byref(rec)) == 0:
        out.append(_modulator(rec))
    return out


def default_amount(modulator: Modulator, level: str = "instrument") -> int:
    """The amount of the default modulator `modulator` matches (sources without a controller
    match whatever their direction and curve); 0 when it matches none, and always 0 at the
    preset level, which has no defaults."""
    rec = _mod_rec(modulator)
    fn = {"instrument": "sfSplitGetMasterDefaultModAmount",
          "preset": "sfLayerGetMasterDefaultModAmount"}[level]
    _call(fn, ctypes.byref(rec))
    return int(rec.amount)
