"""Presets and instruments: the records that own zones, written once for both, with what
only one of them has."""

from __future__ import annotations

import ctypes
import warnings
from typing import Any, Dict, List, Optional, Sequence, Tuple, Type, Union

from . import _bulk, _lib, _select
from ._engine import _c, _call, _name_bytes, _name_of, _u16, _walk
from ._errors import TarvoError
from ._modulators import (_PAIR_OFFSETS, _VIEW_KINDS, ModulatorEntry, PairEntry, _mod_rec,
                          _modulator, modulator)
from ._records import _distinct, _Record, _search
from ._samples import Sample
from ._zones import Layer, Split, _Zone

ZoneSelection = Optional[Sequence[Any]]


def _preset_args(call: str, args: Sequence[Any],
                 keywords: Optional[Dict[str, Any]] = None) -> Tuple[Tuple[int, int], str, Any]:
    """(number, name, what follows) from the arguments of new_preset() or Preset.copy(): a
    preset number as bank and preset numbers, "B:P" or a tuple, then the name (each also by
    keyword: bank_number, preset_number, number, name); or the order of the first release,
    name then bank and preset numbers, with a DeprecationWarning."""
    args = list(args)
    keywords = dict(keywords or {})
    for key in ("number", "bank_number", "preset_number", "name"):
        if key in keywords:
            args.append(keywords.pop(key))
    if keywords:
        raise TypeError(f"{call}() got an unexpected keyword argument {next(iter(keywords))!r}")
    if len(args) >= 3 and isinstance(args[0], str) and isinstance(args[1], int) and \
            not isinstance(args[2], str):
        warnings.warn(f"{call}(name, bank, preset) is the order of the first release; write "
                      f"{call}(bank, preset, name) as the tool does", DeprecationWarning,
                      stacklevel=3)
        name, bank_number, preset_number, *rest = args
        args = [bank_number, preset_number, name, *rest]
    if len(args) >= 3 and isinstance(args[0], int) and isinstance(args[1], int):
        number: object = (args[0], args[1])
        rest = args[2:]
    elif args:
        number, rest = args[0], args[1:]
    else:
        raise TypeError(f"{call}() takes a preset number and a name")
    if isinstance(number, str):
        parsed = _select.preset_number(number)
        if parsed is None:
            raise ValueError(f"{number!r} is not a preset number: write BANK:PRESET, two numbers "
                             "from 0 to 65535 (e.g. \"1:10\")")
        number = parsed
    if not (isinstance(number, tuple) and len(number) == 2) or not rest or \
            not isinstance(rest[0], str) or len(rest) > 2:
        raise TypeError(f"{call}() takes a preset number (bank, preset, \"B:P\" or a tuple) "
                        "and a name")
    bank_number, preset_number = (int(n) for n in number)
    return (bank_number, preset_number), rest[0], rest[1] if len(rest) > 1 else None


class _ZoneOwner(_Record):
    """A preset (with layers) or an instrument (with splits). Calls raise TarvoError (.code,
    .name) for the engine's refusals."""

    __slots__ = ()
    _noun = ""
    _zone: Type[Any] = _Zone
    _no_zone = 0  # the code by which a walk over the record's zones says it has none

    def _zones(self) -> List[Any]:
        zone = self._zone
        return [zone(self._bank, h, self) for h in _bulk.zone_handles(zone._kind, self._h())]

    @property
    def name(self) -> str:
        """The record's name (at most 20 bytes); setting it renames the record (TarvoError
        SF_ERR_PRESET_NAME_USED (252) or SF_ERR_INSTR_NAME_USED (402) for a name in use)."""
        return _name_of(f"sf{self._noun}GetName", self._h())

    @name.setter
    def name(self, value: str) -> None:
        _call(f"sf{self._noun}SetName", self._bank._b(), self._h(), _name_bytes(value))

    def set_stored_name(self, value: str) -> None:
        """Stores `value` (at most 20 bytes) as this record's name exactly as given, NOT
        compared with the bank's other names (the `name` setter refuses a name in use), with
        copy number 0: a bank whose file holds a name twice can be rebuilt record by record."""
        _call(f"tarvo{self._noun}SetStoredName", self._bank._b(), self._h(), _name_bytes(value))

    @property
    def samples(self) -> List[Sample]:
        """Every sample this record plays, once (for a preset: through its instruments)."""
        bank = self._bank._b()
        h = self._h()
        return _walk(f"sf{self._noun}GetSmplFirst",
                     (f"sf{self._noun}GetSmplNext", lambda _h: (bank, h)), (bank, h),
                     lambda out: Sample(self._bank, out.value), empty_codes=(self._no_zone,))

    def delete(self) -> None:
        """Deletes the record with its zones (TarvoError SF_ERR_INSTR_IN_USE (403) for an
        instrument a layer plays)."""
        _call(f"sf{self._noun}Delete", self._bank._b(), self._h())
        self._forget()

    def modulator_view(self, zones: ZoneSelection = None) -> List[ModulatorEntry]:
        """The modulators acting on `zones` (zones of this record; by default every zone but the
        global one), as the engine merges them: a list of ModulatorEntry(kind, modulator), kind
        "default" (a SoundFont 2 default no zone overrides; instruments only), "global" (of the
        global zone, not overridden) or "shared" (held by every chosen zone, with the average
        amount). Modulators with amount 0 are left out, as a player leaves them out."""
        args = self._view_args(zones)
        if args is None:
            return []
        kind = self._zone._kind
        out, what, state = _lib.ModRec(), ctypes.c_uint32(), ctypes.c_void_p()
        code = getattr(_c, f"sf{kind}GetFirstModEx")(*args, ctypes.byref(out), ctypes.byref(what),
                                                     ctypes.byref(state))
        entries = []
        while code == 0:
            entries.append(ModulatorEntry(_VIEW_KINDS[what.value], _modulator(out)))
            code = getattr(_c, f"sf{kind}GetNextModEx")(*args, ctypes.byref(out),
                                                        ctypes.byref(what), state)
        if code not in (702, 703):
            raise TarvoError(code, f"sf{kind}GetModEx")
        return entries

    def _view_args(self, zones: ZoneSelection) -> Optional[Tuple[Any, Any, int]]:
        """(global zone, array of zones, count) for the view calls; None when there is nothing
        to view (no global zone and no zone chosen)."""
        own = self._zones()
        glob = own[0] if own and own[0].target is None else None
        chosen = [z for z in own if z != glob] if zones is None else self._own_zones(zones)
        if glob is None and not chosen:
            return None
        array = (ctypes.c_void_p * max(1, len(chosen)))(*[z._h() for z in chosen])
        return (glob._h() if glob is not None else None, array, len(chosen))

    def _own_zones(self, zones: Sequence[Any]) -> List[Any]:
        """`zones` as a list; ValueError for one that is not a zone of this record."""
        zones = list(zones)
        for z in zones:
            if not isinstance(z, self._zone) or z.owner != self:
                raise ValueError(f"{z!r} is not a zone of {self!r}")
        return zones

    def _zone_array(self, zones: Sequence[Any]) -> Tuple[Any, int]:
        zones = list(zones)
        if not zones:
            raise ValueError("no zone chosen")
        zones = self._own_zones(zones)
        return (ctypes.c_void_p * len(zones))(*[z._h() for z in zones]), len(zones)

    def set_shared_modulator(self, zones: Sequence[Any], source: Union[int, str],
                             destination: Union[int, str], amount: int,
                             amount_source: Union[int, str] = 0,
                             transform: Union[int, str] = 0) -> None:
        """Sets a modulator across `zones` (zones of this record) as `tarvo set-mod` with
        several --zone does: their average amount becomes `amount` and each zone keeps its
        distance from the others (amounts 100 and 300 set to 500 become 400 and 600), as
        modulator_view() shows the average. Every zone must hold the modulator already, not
        all with amount 0, and the shifted amounts must fit in 16 bits (else SF_ERR_FAILED,
        nothing changed). Fields as for set_modulator."""
        array, count = self._zone_array(zones)
        rec = _mod_rec(modulator(source, destination, amount, amount_source, transform))
        fn = f"sf{self._zone._kind}SetModEx"
        code = getattr(_c, fn)(array, count, ctypes.byref(rec))
        if code == 1:
            raise TarvoError(code, fn, "every zone must hold the modulator already, not all with "
                             "amount 0, and the shifted amounts must stay within -32768 to 32767")
        if code != 0:
            raise TarvoError(code, fn)

    def _new_zone(self, target: Any) -> Any:
        out = ctypes.c_void_p()
        _call(f"sf{self._zone._kind}New", self._h(), target._h_in(self._bank), ctypes.byref(out))
        return self._zone(self._bank, out.value, self)

    def new_global_zone(self) -> Any:
        """Adds the global zone (first in the list; TarvoError SF_ERR_LAYER_GLOBAL_EXISTS (302)
        or SF_ERR_SPLIT_GLOBAL_EXISTS (452) when there is one) and returns it."""
        out = ctypes.c_void_p()
        _call(f"sf{self._zone._kind}NewGlobal", self._h(), ctypes.byref(out))
        return self._zone(self._bank, out.value, self)

    @property
    def global_zone(self) -> Any:
        """The global zone, or None."""
        zones = self._zones()
        return zones[0] if zones and zones[0].target is None else None

    def __repr__(self) -> str:
        return f"<{type(self).__name__} {self.name!r}>"


class Preset(_ZoneOwner):
    """A preset: its numbers, name and layers. Calls raise TarvoError (.code, .name) for the
    engine's refusals."""

    __slots__ = ()
    _noun = "Preset"
    _zone = Layer
    _no_zone = 300
    _gone = 250

    @property
    def layers(self) -> List[Layer]:
        """The layers, the global one first."""
        return self._zones()

    @property
    def global_layer(self) -> Optional[Layer]:
        """The global layer, or None."""
        return self.global_zone  # type: ignore[no-any-return]

    def new_global_layer(self) -> Layer:
        """Adds the global layer (TarvoError SF_ERR_LAYER_GLOBAL_EXISTS (302) when there is
        one) and returns it."""
        return self.new_global_zone()  # type: ignore[no-any-return]

    @property
    def bank_number(self) -> int:
        """The bank number (0-128 by convention, 128 the percussion bank); setting it moves the
        preset (TarvoError SF_ERR_PRESET_ID_USED (253) when the numbers are taken)."""
        return _u16("sfPresetGetBankID", self._h())

    @bank_number.setter
    def bank_number(self, value: int) -> None:
        _call("sfPresetSetBankID", self._bank._b(), self._h(), int(value))

    @property
    def preset_number(self) -> int:
        """The preset (program) number; set as bank_number is."""
        return _u16("sfPresetGetPresetID", self._h())

    @preset_number.setter
    def preset_number(self, value: int) -> None:
        _call("sfPresetSetPresetID", self._bank._b(), self._h(), int(value))

    @property
    def number(self) -> Tuple[int, int]:
        """(bank number, preset number)"""
        return (self.bank_number, self.preset_number)

    @property
    def header_fields(self) -> Tuple[int, int, int]:
        """(library, genre, morphology): the preset header's three 32-bit fields as stored,
        which players do not use and editors keep for the bank's maker."""
        fields = [ctypes.c_uint32() for _ in range(3)]
        _call("tarvoPresetGetHeaderFields", self._bank._b(), self._h(),
              *(ctypes.byref(f) for f in fields))
        return (fields[0].value, fields[1].value, fields[2].value)

    @header_fields.setter
    def header_fields(self, value: Tuple[int, int, int]) -> None:
        library, genre, morphology = (int(v) for v in value)
        for v in (library, genre, morphology):
            if not 0 <= v <= 0xFFFFFFFF:
                raise ValueError(f"{v} is not a 32-bit unsigned value")
        _call("tarvoPresetSetHeaderFields", self._bank._b(), self._h(), library, genre,
              morphology)

    def new_layer(self, instrument: Union[Instrument, str]) -> Layer:
        """Adds a layer playing `instrument` (an Instrument or a selection of the bank's
        instruments, as `tarvo add-zone BANK preset B:P INSTRUMENT`) and returns it."""
        if isinstance(instrument, str):
            instrument = self._bank.instruments[instrument]
        return self._new_zone(instrument)  # type: ignore[no-any-return]

    def download(self) -> None:
        """Loads this preset, with its own numbers, into the bound device."""
        _call("sfDrvLoadPreset", self._bank._b(), self._h())

    def copy(self, *args: Any, **keywords: Any) -> Preset:
        """A copy of this preset (its layers; the instruments stay shared) as preset number
        and name, as `tarvo copy BANK preset B:P NEW-B:P NAME` does:

            preset.copy(1, 0, "Piano Copy")       # or copy("1:0", "Piano Copy")

        The order of the first release, copy(name, bank, preset), still works for this release
        with a DeprecationWarning. Raises TarvoError: SF_ERR_PRESET_ID_USED (253),
        SF_ERR_PRESET_NAME_USED (252)."""
        number, name, extra = _preset_args("copy", args, keywords)
        if extra is not None:
            raise TypeError("copy() takes a preset number and a name")
        out = ctypes.c_void_p()
        _call("sfPresetCopy", self._bank._b(), self._h(), number[0], number[1],
              _name_bytes(name), ctypes.byref(out))
        return Preset(self._bank, out.value)

    def __repr__(self) -> str:
        return f"<Preset {self.bank_number:03d}:{self.preset_number:03d} {self.name!r}>"


class Instrument(_ZoneOwner):
    """An instrument: its name and splits. Calls raise TarvoError (.code, .name) for the
    engine's refusals."""

    __slots__ = ()
    _noun = "Instr"
    _gone = 400
    _zone = Split
    _no_zone = 450

    @property
    def splits(self) -> List[Split]:
        """The splits, the global one first."""
        return self._zones()

    @property
    def global_split(self) -> Optional[Split]:
        """The global split, or None."""
        return self.global_zone  # type: ignore[no-any-return]

    def new_global_split(self) -> Split:
        """Adds the global split (TarvoError SF_ERR_SPLIT_GLOBAL_EXISTS (452) when there is
        one) and returns it."""
        return self.new_global_zone()  # type: ignore[no-any-return]

    def new_split(self, sample: Union[Sample, str]) -> Split:
        """Adds a split playing `sample` (a Sample or a selection of the bank's samples, as
        `tarvo add-zone BANK instrument NAME SAMPLE`) and returns it."""
        if isinstance(sample, str):
            sample = self._bank.samples[sample]
        return self._new_zone(sample)  # type: ignore[no-any-return]

    def copy(self, name: str) -> Instrument:
        """A copy of this instrument (its splits; the samples stay shared) named `name`
        (TarvoError SF_ERR_INSTR_NAME_USED (402) for a name in use)."""
        out = ctypes.c_void_p()
        _call("sfInstrCopy", self._bank._b(), self._h(), _name_bytes(name), ctypes.byref(out))
        return Instrument(self._bank, out.value)

    @property
    def presets(self) -> List[Preset]:
        """The presets with a layer on this instrument, each once, in list order (the engine's
        search)."""
        return _distinct(_search(self._bank, "PresetByInstrument", self, 250, Preset))

    @property
    def layers_using(self) -> List[Layer]:
        """Every layer that plays this instrument, preset by preset (Layer.owner is its
        preset)."""
        return [l for p in self.presets for l in p.layers if l.target == self]

    def sample_offset_pairs(self, zones: ZoneSelection = None) -> List[PairEntry]:
        """The sample-offset modulators acting on `zones` (as modulator_view chooses them), each
        fine modulator joined with its coarse partner: a list of PairEntry(offset, kind,
        modulator, amount), offset "start", "end", "loopstart" or "loopend", amount
        coarse x 32768 + fine."""
        args = self._view_args(zones)
        if args is None:
            return []
        out, amount, what, state = _lib.ModRec(), ctypes.c_int32(), ctypes.c_uint32(), ctypes.c_void_p()
        refs = (ctypes.byref(out), ctypes.byref(amount), ctypes.byref(what))
        code = _c.sfSplitGetFirstPairModEx(*args, *refs, ctypes.byref(state))
        entries = []
        while code == 0:
            entries.append(PairEntry(_PAIR_OFFSETS[out.destOper], _VIEW_KINDS[what.value],
                                     _modulator(out), amount.value))
            code = _c.sfSplitGetNextPairModEx(*args, *refs)
        if code not in (702, 703):
            raise TarvoError(code, "sfSplitGetPairModEx")
        return entries

    def set_sample_offset(self, zones: Sequence[Split], offset: str, amount: int,
                          source: Union[int, str] = "none", amount_source: Union[int, str] = 0,
                          transform: Union[int, str] = 0) -> None:
        """Sets a sample-offset modulator on `zones` (splits of this instrument) as `tarvo
        set-mod --offset` does: `offset` "start", "end", "loopstart" or "loopend", `amount` a
        whole offset in points, set as a fine and a coarse modulator (amount = coarse x 32768 +
        fine), across several zones as set_shared_modulator sets each part. The other fields
        as for set_modulator. sample_offset_pairs() shows the result."""
        array, count = self._zone_array(zones)
        if offset not in _PAIR_OFFSETS:
            raise ValueError(f"offset {offset!r} is not one of {', '.join(_PAIR_OFFSETS)}")
        mod = modulator(source, 0, 0, amount_source, transform)
        rec = _lib.ModRec(mod.source, _PAIR_OFFSETS.index(offset), 0, mod.amount_source,
                          mod.transform)
        _call("sfSplitSetPairModEx", array, count, ctypes.byref(rec), int(amount))

    def download(self) -> None:
        """Loads this instrument (in a dummy preset) into the bound device."""
        _call("sfDrvLoadInstr", self._bank._b(), self._h())
