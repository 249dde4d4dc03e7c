"""Zones: a preset's layers and an instrument's splits, written once for both through the
engine's Layer/Split names."""

from __future__ import annotations

import ctypes
from typing import (TYPE_CHECKING, Any, Dict, ItemsView, Iterator, List, Optional, Tuple, Union,
                    ValuesView, cast)

from . import _bulk, _lib, _units
from ._engine import _c, _call, _walk
from ._errors import TarvoError
from ._generators import (Generators, _gen_key, _gen_name, _gen_number, _gen_value,
                          generator_amount)
from ._modulators import _mod_rec, _modulator, modulator
from ._records import _Record
from ._samples import Sample

if TYPE_CHECKING:  # presets and instruments hold zones; this module is below them
    from ._bank import Bank
    from ._modulators import Modulator
    from ._presets import Instrument, Preset, _ZoneOwner


class _ZoneGenerators(Generators):
    """Generators read in one call of the companion library (the zone's whole set), not a call
    per generator and a walk per key."""

    def _read(self) -> Dict[Union[str, int], Any]:
        zone = self._zone
        return {_gen_key(rec.oper): _gen_value(rec)
                for rec in _bulk.zone_generators(zone._kind, zone._h())}

    def __getitem__(self, key: Union[str, int]) -> Any:
        number = _gen_number(key)
        for rec in _bulk.zone_generators(self._zone._kind, self._zone._h()):
            if rec.oper == number:
                return _gen_value(rec)
        raise KeyError(key)

    def __iter__(self) -> Iterator[Union[str, int]]:
        return iter(self._read())

    def __len__(self) -> int:
        return len(self._read())

    def __contains__(self, key: object) -> bool:
        try:
            self[key]  # type: ignore[index]
        except (KeyError, ValueError):
            return False
        return True

    def items(self) -> ItemsView[Union[str, int], Any]:
        """(name, amount) of every generator of the zone, in the zone's order."""
        return self._read().items()

    def values(self) -> ValuesView[Any]:
        """The amounts of the zone's generators, in the zone's order."""
        return self._read().values()


class _Zone(_Record):
    """A layer or a split: key and velocity ranges, generators, modulators and a target.
    Calls raise TarvoError (.code, .name) for the engine's refusals."""

    __slots__ = ("owner",)
    _kind = ""
    _level = ""
    _target_noun = ""
    _no_target = 0

    def __init__(self, bank: Bank, handle: Optional[int], owner: _ZoneOwner) -> None:
        super().__init__(bank, handle)
        self.owner = owner

    def _h(self) -> Optional[int]:
        self.owner._h()  # the zones of a deleted preset or instrument went with it
        return super()._h()

    def _target_record(self, handle: Optional[int]) -> Any:
        raise NotImplementedError

    def _range(self, which: str) -> Tuple[int, int]:
        rec = _lib.GenRec()
        _call(f"sf{self._kind}Get{which}Range", self._h(), ctypes.byref(rec))
        return (rec.amount & 0xFF, rec.amount >> 8)

    def _set_range(self, which: str, value: Tuple[int, int]) -> None:
        lo, hi = value
        if not (0 <= lo <= 255 and 0 <= hi <= 255):
            raise ValueError(f"range {value!r} is not two numbers from 0 to 127")
        rec = _lib.GenRec(43 if which == "Key" else 44, lo | (hi << 8))
        _call(f"sf{self._kind}Set{which}Range", self._h(), ctypes.byref(rec))

    @property
    def key_range(self) -> Tuple[int, int]:
        """(low key, high key); (0, 127) without a range. Setting it: ValueError for numbers
        outside 0-255, TarvoError SF_ERR_GEN_RANGE (551) for a range the engine refuses."""
        return self._range("Key")

    @key_range.setter
    def key_range(self, value: Tuple[int, int]) -> None:
        self._set_range("Key", value)

    @property
    def vel_range(self) -> Tuple[int, int]:
        """(low velocity, high velocity); (0, 127) without a range. Set as key_range is."""
        return self._range("Vel")

    @vel_range.setter
    def vel_range(self, value: Tuple[int, int]) -> None:
        self._set_range("Vel", value)

    @property
    def generators(self) -> Generators:
        """The zone's generators as a mapping by SoundFont 2 name (see Generators); items(),
        values() and iteration read the zone once."""
        return _ZoneGenerators(self)

    @property
    def modulators(self) -> List[Modulator]:
        """The zone's modulators in the zone's order (tarvo.Modulator records)."""
        h = self._h()
        kind = self._kind
        return _walk(f"sf{kind}GetFirstMod", (f"sf{kind}GetNextMod", lambda _rec: (h,)), (h,),
                     _modulator, out_type=_lib.ModRec, empty_codes=(702,))

    def set_modulator(self, source: Union[int, str], destination: Union[int, str],
                      amount: int, amount_source: Union[int, str] = 0,
                      transform: Union[int, str] = 0) -> None:
        """Sets a modulator: one with the same source, destination, amount source and transform
        gets the new amount in place, otherwise the modulator is added (at the head). The
        fields are numbers or the words of `tarvo set-mod` (see tarvo.modulator)."""
        rec = _mod_rec(modulator(source, destination, amount, amount_source, transform))
        _call(f"sf{self._kind}SetMod", self._h(), ctypes.byref(rec))

    def set_generator(self, gen: Union[int, str], text: Union[str, int, float]) -> int:
        """Sets generator `gen` from `text` in the units `tarvo set-gen` reads (see
        generator_amount; a layer reads times and frequencies as factors), as the tool sets it:
        the generators SoundFont 2 allows only in instruments are refused in a layer unless
        given as "raw:N", and the ranges and the target have their own properties. Returns the
        amount set."""
        number = _gen_number(gen)
        if number in (41, 43, 44, 53):
            raise ValueError(f"{_gen_name(number)} is not set as a generator: key_range and "
                             "vel_range set the ranges, new_layer and new_split (or target) "
                             "what a zone plays")
        text = str(text)
        if self._level == "preset" and number in _units.INSTRUMENT_ONLY and \
                not text.startswith("raw:"):
            raise ValueError(f"{_gen_name(number)} belongs in instrument zones: SoundFont 2 "
                             "players ignore it in a preset (raw:N sets it all the same)")
        value = cast(int, generator_amount(number, text, self._level))  # not a range here
        self.generators[number] = value
        return value

    def delete_modulator(self, modulator: Modulator) -> None:
        """Removes the modulator with the identity of `modulator` (a Modulator; its amount is
        not looked at). KeyError when the zone has none such."""
        rec = _lib.ModRec(modulator.source, modulator.destination, 0, modulator.amount_source,
                          modulator.transform)
        code = getattr(_c, f"sf{self._kind}DelMod")(self._h(), ctypes.byref(rec))
        if code == 702:
            raise KeyError(modulator)
        if code != 0:
            raise TarvoError(code, f"sf{self._kind}DelMod")

    @property
    def target(self) -> Any:
        """What the zone plays: the Instrument of a layer, the Sample of a split, None for the
        global zone. Setting it plays another record of the same bank (TarvoError for a global
        zone: SF_ERR_LAYER_KIND (303), SF_ERR_SPLIT_KIND (453))."""
        fn = f"sf{self._kind}Get{self._target_noun}"
        out = ctypes.c_void_p()
        code = getattr(_c, fn)(self._h(), ctypes.byref(out))
        if code == self._no_target:
            return None
        if code != 0:
            raise TarvoError(code, fn)
        return self._target_record(out.value)

    @target.setter
    def target(self, record: Any) -> None:
        _call(f"sf{self._kind}Change{self._target_noun}", self._h(), record._h_in(self._bank))

    def _copy_to(self, owner: _ZoneOwner) -> Any:
        out = ctypes.c_void_p()
        fn = f"sf{self._kind}Copy" if self.target is not None else f"sf{self._kind}CopyGlobal"
        _call(fn, self._h(), owner._h_in(self._bank), ctypes.byref(out))
        return type(self)(self._bank, out.value, owner)

    @property
    def is_global(self) -> bool:
        """True for the owner's global zone (one without a target)."""
        return self.target is None

    def delete(self) -> None:
        """Deletes the zone from its owner."""
        _call(f"sf{self._kind}Delete", self.owner._h(), self._h())
        self._forget()

    def __repr__(self) -> str:
        target = self.target
        what = "global" if target is None else repr(target.name)
        return f"<{type(self).__name__} {what} keys {self.key_range} vel {self.vel_range}>"


class Layer(_Zone):
    """A preset zone; its target is an Instrument (None for the global layer)."""

    __slots__ = ()
    _kind = "Layer"
    _gone = 300
    _level = "preset"
    _target_noun, _no_target = "Instrument", 400

    owner: Preset

    def _target_record(self, handle: Optional[int]) -> Instrument:
        # The class comes from the bank: this module is below the one of presets and
        # instruments (whose zones it holds) and does not import it.
        return self._bank.instruments.record_type(self._bank, handle)

    @property
    def instrument(self) -> Optional[Instrument]:
        """The instrument the layer plays (None for the global layer); set to change it."""
        return self.target  # type: ignore[no-any-return]

    @instrument.setter
    def instrument(self, record: Instrument) -> None:
        self.target = record

    def download(self) -> None:
        """Loads this layer (in a dummy preset) into the bound device."""
        _call("sfDrvLoadPresetZone", self._bank._b(), self._h())

    def copy_to(self, preset: Preset) -> Layer:
        """A copy of this layer (ranges, generators, modulators) appended to `preset`."""
        return self._copy_to(preset)  # type: ignore[no-any-return]


class Split(_Zone):
    """An instrument zone; its target is a Sample (None for the global split)."""

    __slots__ = ()
    _kind = "Split"
    _gone = 450
    _level = "instrument"
    _target_noun, _no_target = "Sample", 600

    owner: Instrument

    def _target_record(self, handle: Optional[int]) -> Sample:
        return Sample(self._bank, handle)

    @property
    def sample(self) -> Optional[Sample]:
        """The sample the split plays (None for the global split); set to change it."""
        return self.target  # type: ignore[no-any-return]

    @sample.setter
    def sample(self, record: Sample) -> None:
        self.target = record

    def download(self) -> None:
        """Loads this split (in a dummy instrument) into the bound device."""
        _call("sfDrvLoadInstrZone", self._bank._b(), self._h())

    def copy_to(self, instrument: Instrument) -> Split:
        """A copy of this split (ranges, generators, modulators) appended to `instrument`."""
        return self._copy_to(instrument)  # type: ignore[no-any-return]
