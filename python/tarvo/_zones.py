"""Zones: a preset's layers and an instrument's splits, written once for both through the
engine's Layer/Split names."""

import ctypes

from . import _lib, _units
from ._engine import _c, _call, _walk
from ._errors import TarvoError
from ._generators import Generators, _gen_name, _gen_number, generator_amount
from ._modulators import _mod_rec, _modulator, modulator
from ._records import _Record
from ._samples import Sample


class _Zone(_Record):
    """A layer or a split: key and velocity ranges, generators, modulators and a target."""

    __slots__ = ("owner",)
    _kind = ""

    def __init__(self, bank, handle, owner):
        super().__init__(bank, handle)
        self.owner = owner

    def _range(self, which):
        rec = _lib.GenRec()
        _call(f"sf{self._kind}Get{which}Range", self._h(), ctypes.byref(rec))
        return (rec.amount & 0xFF, rec.amount >> 8)

    def _set_range(self, which, value):
        lo, hi = value
        if not (0 <= lo <= 255 and 0 <= hi <= 255):
            raise ValueError(f"range {value!r} is not two numbers from 0 to 127")
        rec = _lib.GenRec(43 if which == "Key" else 44, lo | (hi << 8))
        _call(f"sf{self._kind}Set{which}Range", self._h(), ctypes.byref(rec))

    key_range = property(lambda self: self._range("Key"), lambda self, v: self._set_range("Key", v),
                         doc="(low key, high key); (0, 127) without a range")
    vel_range = property(lambda self: self._range("Vel"), lambda self, v: self._set_range("Vel", v),
                         doc="(low velocity, high velocity)")

    @property
    def generators(self):
        return Generators(self)

    @property
    def modulators(self):
        h = self._h()
        kind = self._kind
        return _walk(f"sf{kind}GetFirstMod", (f"sf{kind}GetNextMod", lambda _rec: (h,)), (h,),
                     _modulator, out_type=_lib.ModRec, empty_codes=(702,))

    def set_modulator(self, source, destination, amount, amount_source=0, transform=0):
        """Sets a modulator: one with the same source, destination, amount source and transform
        gets the new amount in place, otherwise the modulator is added (at the head). The
        fields are numbers or the words of `tarvo set-mod` (see tarvo.modulator)."""
        rec = _mod_rec(modulator(source, destination, amount, amount_source, transform))
        _call(f"sf{self._kind}SetMod", self._h(), ctypes.byref(rec))

    def set_generator(self, gen, text):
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
        value = generator_amount(number, text, self._level)
        self.generators[number] = value
        return value

    def delete_modulator(self, modulator):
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
    def target(self):
        fn = f"sf{self._kind}Get{self._target_noun}"
        out = ctypes.c_void_p()
        code = getattr(_c, fn)(self._h(), ctypes.byref(out))
        if code == self._no_target:
            return None
        if code != 0:
            raise TarvoError(code, fn)
        return self._target_record(out.value)

    @target.setter
    def target(self, record):
        _call(f"sf{self._kind}Change{self._target_noun}", self._h(), record._h())

    def _copy_to(self, owner):
        out = ctypes.c_void_p()
        fn = f"sf{self._kind}Copy" if self.target is not None else f"sf{self._kind}CopyGlobal"
        _call(fn, self._h(), owner._h(), ctypes.byref(out))
        return type(self)(self._bank, out.value, owner)

    @property
    def is_global(self):
        return self.target is None

    def delete(self):
        _call(f"sf{self._kind}Delete", self.owner._h(), self._h())

    def __repr__(self):
        target = self.target
        what = "global" if target is None else repr(target.name)
        return f"<{type(self).__name__} {what} keys {self.key_range} vel {self.vel_range}>"


class Layer(_Zone):
    """A preset zone; its target is an Instrument (None for the global layer)."""

    __slots__ = ()
    _kind = "Layer"
    _level = "preset"
    _target_noun, _no_target = "Instrument", 400

    def _target_record(self, handle):
        # The class comes from the bank: this module is below the one of presets and
        # instruments (whose zones it holds) and does not import it.
        return self._bank.instruments.record_type(self._bank, handle)

    instrument = _Zone.target

    def download(self):
        """Loads this layer (in a dummy preset) into the bound device."""
        _call("sfDrvLoadPresetZone", self._bank._b(), self._h())

    def copy_to(self, preset):
        return self._copy_to(preset)


class Split(_Zone):
    """An instrument zone; its target is a Sample (None for the global split)."""

    __slots__ = ()
    _kind = "Split"
    _level = "instrument"
    _target_noun, _no_target = "Sample", 600

    def _target_record(self, handle):
        return Sample(self._bank, handle)

    sample = _Zone.target

    def download(self):
        """Loads this split (in a dummy instrument) into the bound device."""
        _call("sfDrvLoadInstrZone", self._bank._b(), self._h())

    def copy_to(self, instrument):
        return self._copy_to(instrument)
