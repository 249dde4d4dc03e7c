"""tarvo: SoundFont 2 banks through the TARVO32 engine, from Python.

    import tarvo
    with tarvo.open("bank.sf2") as bank:
        for preset in bank.presets:
            print(preset.bank_number, preset.preset_number, preset.name)
        bank.save("copy.sf2", version="2.04")

A pure-Python layer over the library's C interface (ctypes). Every result code other than 0
(and the end of a walk) is raised as TarvoError, which carries the code and its SF_ERR_ name.
Records (presets, instruments, samples, zones) are views into a live bank: once the bank is
closed, touching them raises ValueError.
"""

import builtins
import ctypes
import os
import shutil
import subprocess
import tempfile
from collections import namedtuple
from collections.abc import Mapping, MutableMapping

from . import _lib, _modwords, _units
from ._codes import CODES, WALK_END

__all__ = [
    "TarvoError", "NotFound", "open", "new", "Bank", "Preset", "Instrument", "Sample", "Layer",
    "Split", "Modulator", "ModulatorEntry", "PairEntry", "GENERATORS", "INFO_ITEMS",
    "SAVE_VERSIONS", "library_path", "default_modulators", "default_amount", "Device",
    "device_count", "device_info", "devices", "bind_device", "BoundDevice", "current_device",
    "Playing",
    "check", "diff", "Finding", "Difference", "Exported", "ToolError", "tool_path", "unpack",
    "pack", "split", "generator_text", "generator_amount", "modulator", "modulator_words",
    "ModulatorWords", "modulator_description",
]

_c, library_path = _lib.load()
_free = _lib.c_free()


class TarvoError(Exception):
    """A result code of the engine other than 0: `code` (int), `name` ("SF_ERR_..."), and the
    code's meaning as the message."""

    def __init__(self, code, operation=None, detail=None):
        self.code = int(code)
        self.name, self.meaning = CODES.get(self.code, (f"SF_ERR_{self.code}", "Unknown result code."))
        self.operation = operation
        self.detail = detail
        where = f"{operation}: " if operation else ""
        what = detail if detail else self.meaning
        super().__init__(f"{where}{what} ({self.code} {self.name})")


class NotFound(TarvoError, KeyError):
    """A record looked up by name or number is not in the bank (250, 400, 600)."""

    def __str__(self):
        return Exception.__str__(self)


_NOT_FOUND = {250, 300, 400, 450, 600}


def _call(name, *args):
    if name in _lib.LATER and not hasattr(_c, name):
        raise NotImplementedError(f"{library_path} has no {name}; a newer library has it")
    code = getattr(_c, name)(*args)
    if code != 0:
        raise (NotFound if code in _NOT_FOUND else TarvoError)(code, name)


def _walk(first, nxt, first_args, make, out_type=ctypes.c_void_p, empty_codes=()):
    """Runs a GetFirst/GetNext walk to its end and returns what it gave, as a list: the walks
    keep their position in the engine, so a walk is never left half-done. `empty_codes` are the
    codes by which GetFirst says there is nothing to walk."""
    out = out_type()
    code = getattr(_c, first)(*first_args, ctypes.byref(out))
    if code in empty_codes or code in WALK_END:
        return []
    if code != 0:
        raise TarvoError(code, first)
    items = [make(out)]
    while True:
        handle_or_rec = out.value if isinstance(out, ctypes.c_void_p) else out
        nxt_args = (handle_or_rec,) if nxt[1] is None else nxt[1](handle_or_rec)
        fresh = out_type()
        code = getattr(_c, nxt[0])(*nxt_args, ctypes.byref(fresh))
        if code in WALK_END:
            return items
        if code != 0:
            raise TarvoError(code, nxt[0])
        out = fresh
        items.append(make(out))


def _name_bytes(name):
    """A record name as the engine's 20-byte field: UTF-8, at most 20 bytes, zero-padded."""
    raw = name.encode("utf-8") if isinstance(name, str) else bytes(name)
    if len(raw) > 20:
        raise ValueError(f"name {name!r} is longer than 20 bytes")
    if b"\0" in raw:
        raise ValueError("a name cannot hold a zero byte")
    return ctypes.create_string_buffer(raw, 20)


def _text(raw):
    """8-bit text from a bank: valid UTF-8 is kept, any other byte stands for its Latin-1
    character."""
    raw = raw.split(b"\0", 1)[0]
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def _name_of(getter, handle):
    buf = ctypes.create_string_buffer(21)
    code = getattr(_c, getter)(handle, buf)
    if code not in (0, 1):  # 1: the copy number is above 999; the stored name is given
        raise TarvoError(code, getter)
    return _text(buf.raw[:20])


def _u16(fn, *args):
    out = ctypes.c_uint16()
    _call(fn, *args, ctypes.byref(out))
    return out.value


def _taken_path(out):
    """A path the engine allocated with the C runtime's malloc: decoded, then freed."""
    try:
        return ctypes.string_at(out.value).decode("utf-8", "surrogateescape")
    finally:
        _free(out.value)


def _search(bank, what, target, end, cls):
    """Every result of one of the engine's searches (sfSearch<what>GetFirst/Next), in order: a
    record comes once per zone through which it uses `target`."""
    b, h = bank._b(), target._h()
    found, out = [], ctypes.c_void_p()
    code = getattr(_c, f"sfSearch{what}GetFirst")(b, h, ctypes.byref(out))
    while code == 0:
        found.append(cls(bank, out.value))
        out = ctypes.c_void_p()
        code = getattr(_c, f"sfSearch{what}GetNext")(b, h, ctypes.byref(out))
    if code != end:
        raise TarvoError(code, f"sfSearch{what}")
    return found


def _distinct(records):
    out = []
    for r in records:
        if r not in out:
            out.append(r)
    return out


# ---- generators and modulators -------------------------------------------------------------

GENERATORS = (
    "startAddrsOffset", "endAddrsOffset", "startloopAddrsOffset", "endloopAddrsOffset",
    "startAddrsCoarseOffset", "modLfoToPitch", "vibLfoToPitch", "modEnvToPitch", "initialFilterFc",
    "initialFilterQ", "modLfoToFilterFc", "modEnvToFilterFc", "endAddrsCoarseOffset",
    "modLfoToVolume", "unused1", "chorusEffectsSend", "reverbEffectsSend", "pan", "unused2",
    "unused3", "unused4", "delayModLFO", "freqModLFO", "delayVibLFO", "freqVibLFO", "delayModEnv",
    "attackModEnv", "holdModEnv", "decayModEnv", "sustainModEnv", "releaseModEnv",
    "keynumToModEnvHold", "keynumToModEnvDecay", "delayVolEnv", "attackVolEnv", "holdVolEnv",
    "decayVolEnv", "sustainVolEnv", "releaseVolEnv", "keynumToVolEnvHold", "keynumToVolEnvDecay",
    "instrument", "reserved1", "keyRange", "velRange", "startloopAddrsCoarseOffset", "keynum",
    "velocity", "initialAttenuation", "reserved2", "endloopAddrsCoarseOffset", "coarseTune",
    "fineTune", "sampleID", "sampleModes", "reserved3", "scaleTuning", "exclusiveClass",
    "overridingRootKey", "unused5", "endOper",
)
_GEN_NUMBER = {name: i for i, name in enumerate(GENERATORS)}
_RANGE_GENS = {43, 44}
_INDEX_GENS = {41, 53}


def _gen_number(key):
    if isinstance(key, str):
        try:
            return _GEN_NUMBER[key]
        except KeyError:
            raise KeyError(f"no SoundFont 2 generator is called {key!r}") from None
    if isinstance(key, int) and 0 <= key <= 0xFFFF:
        return key
    raise KeyError(key)


def _gen_key(number):
    return GENERATORS[number] if number < len(GENERATORS) else number


def _gen_value(rec):
    if rec.oper in _RANGE_GENS:
        return (rec.amount & 0xFF, rec.amount >> 8)
    if rec.oper in _INDEX_GENS:
        return rec.amount
    return rec.amount - 0x10000 if rec.amount & 0x8000 else rec.amount


def _gen_amount(number, value):
    if number in _RANGE_GENS:
        lo, hi = value
        return (int(lo) & 0xFF) | ((int(hi) & 0xFF) << 8)
    value = int(value)
    if not -0x8000 <= value <= 0xFFFF:
        raise ValueError(f"generator amount {value} does not fit in 16 bits")
    return value & 0xFFFF


Modulator = namedtuple("Modulator", "source destination amount amount_source transform")
Modulator.__doc__ = "A SoundFont 2 modulator record: 16-bit operators and a signed amount."
ModulatorEntry = namedtuple("ModulatorEntry", "kind modulator")
ModulatorEntry.__doc__ = "An entry of a merged modulator view: kind default, global or shared."
PairEntry = namedtuple("PairEntry", "offset kind modulator amount")
PairEntry.__doc__ = "A sample-offset modulator with fine and coarse parts joined in one amount."
_VIEW_KINDS = ("default", "global", "shared")
_PAIR_OFFSETS = ("start", "end", "loopstart", "loopend")


def _modulator(rec):
    return Modulator(rec.srcOper, rec.destOper, rec.amount, rec.amtSrcOper, rec.transOper)


def _mod_rec(mod):
    return _lib.ModRec(mod.source, mod.destination, mod.amount, mod.amount_source, mod.transform)


ModulatorWords = namedtuple("ModulatorWords", "source destination amount amount_source transform")
ModulatorWords.__doc__ = "A modulator's fields in the words of `tarvo mods` (the amount a number)."


def modulator_words(mod):
    """`mod`'s fields in the words `tarvo mods` prints and `tarvo set-mod` reads: sources as
    "velocity -concave", "cc1 bipolar"; the destination by generator name ("modN" for another
    modulator's amount); the transform "linear" or "abs"."""
    return ModulatorWords(_modwords.source_words(mod.source),
                          _modwords.dest_words(mod.destination, GENERATORS), mod.amount,
                          _modwords.source_words(mod.amount_source),
                          _modwords.transform_words(mod.transform))


def modulator_description(mod):
    """`mod`'s fields as `tarvo show` and `tarvo diff` describe them ("Note-On Velocity,
    concave, unipolar, negative", "initialAttenuation", ..., "absolute value")."""
    return ModulatorWords(_modwords.describe_source(mod.source),
                          _modwords.describe_dest(mod.destination, GENERATORS), mod.amount,
                          _modwords.describe_source(mod.amount_source),
                          _modwords.describe_transform(mod.transform))


def _field(value, parse, what):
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


def modulator(source, destination, amount, amount_source=0, transform=0):
    """A Modulator from numbers or from the words `tarvo set-mod` reads (see modulator_words):
    modulator("velocity -concave", "initialAttenuation", 960). ValueError for a field that is
    neither, or an amount outside -32768 to 32767."""
    amount = int(amount)
    if not -0x8000 <= amount <= 0x7FFF:
        raise ValueError(f"modulator amount {amount} is not from -32768 to 32767")
    return Modulator(_field(source, _modwords.parse_source, "source"),
                     _field(destination, lambda t: _modwords.parse_dest(t, GENERATORS),
                            "destination"), amount,
                     _field(amount_source, _modwords.parse_source, "amount source"),
                     _field(transform, _modwords.parse_transform, "transform"))


def default_modulators():
    """The ten SoundFont 2 default modulators of the instrument level, in their order."""
    rec = _lib.ModRec()
    _call("sfSplitGetFirstMasterDefaultModulator", ctypes.byref(rec))
    out = [_modulator(rec)]
    while _c.sfSplitGetNextMasterDefaultModulator(ctypes.byref(rec)) == 0:
        out.append(_modulator(rec))
    return out


def default_amount(modulator, level="instrument"):
    """The amount of the default modulator `modulator` matches (sources without a controller
    match whatever their direction and curve); 0 when it matches none, and always 0 at the
    preset level, which has no defaults."""
    rec = _mod_rec(modulator)
    fn = {"instrument": "sfSplitGetMasterDefaultModAmount",
          "preset": "sfLayerGetMasterDefaultModAmount"}[level]
    _call(fn, ctypes.byref(rec))
    return rec.amount


class Generators(MutableMapping):
    """A zone's generators by SoundFont 2 name ("initialFilterFc"; operators without a name by
    number). Amounts are signed ints, ranges (low, high) tuples. Setting replaces the amount in
    place or adds the generator; the ranges and the zone's target have their own properties."""

    def __init__(self, zone):
        self._zone = zone

    def _records(self):
        z = self._zone
        h = z._h()
        kind = z._kind
        return _walk(f"sf{kind}GetFirstGen", (f"sf{kind}GetNextGen", lambda _rec: (h,)), (h,),
                     lambda r: (r.oper, _gen_value(r)), out_type=_lib.GenRec, empty_codes=(552,))

    def __getitem__(self, key):
        number = _gen_number(key)
        for oper, value in self._records():
            if oper == number:
                return value
        raise KeyError(key)

    def __iter__(self):
        return iter([_gen_key(oper) for oper, _ in self._records()])

    def __len__(self):
        return len(self._records())

    def __setitem__(self, key, value):
        number = _gen_number(key)
        rec = _lib.GenRec(number, _gen_amount(number, value))
        _call(f"sf{self._zone._kind}SetGen", self._zone._h(), ctypes.byref(rec))

    def __delitem__(self, key):
        number = ctypes.c_uint16(_gen_number(key))
        code = getattr(_c, f"sf{self._zone._kind}DelGen")(self._zone._h(), ctypes.byref(number))
        if code == 552:
            raise KeyError(key)
        if code != 0:
            raise TarvoError(code, f"sf{self._zone._kind}DelGen")

    def text(self, key):
        """The generator's amount as `tarvo show` prints it at this zone's level ("-1200
        timecents (0.5 s)"); KeyError when the zone has no such generator."""
        number = _gen_number(key)
        return generator_text(number, self[key], self._zone._level)

    def __repr__(self):
        return f"Generators({dict(self.items())!r})"


def generator_text(gen, value, level="instrument"):
    """The text `tarvo show` prints for generator `gen` (name or number) with `value` (as the
    Generators mapping gives it) in a zone of `level`, "instrument" or "preset": seconds and
    hertz in an instrument, factors in a preset, decibels, percent, plain numbers."""
    number = _gen_number(gen)
    return _units.text(_c, number, _gen_name(number), _gen_amount(number, value), _level(level))


def generator_amount(gen, text, level="instrument"):
    """The amount (as the Generators mapping takes it) of generator `gen` for `text` in the
    units `tarvo set-gen` reads at `level`: in an instrument seconds for times ("0.25",
    "0.25s") and hertz for frequencies ("440Hz"), in a preset a factor for both ("2", "x0.5");
    decibels ("6dB"), percent ("50%"), whole numbers for the rest; "raw:N" the stored amount N.
    ValueError saying what was expected."""
    number = _gen_number(gen)
    raw = _units.amount(_c, number, _gen_name(number), str(text), _level(level))
    return _gen_value(_lib.GenRec(number, raw))


def _level(level):
    if level not in ("instrument", "preset"):
        raise ValueError(f"level {level!r} is not 'instrument' or 'preset'")
    return level


def _gen_name(number):
    return GENERATORS[number] if number < len(GENERATORS) else f"gen{number}"


# ---- records ------------------------------------------------------------------------------

class _Record:
    """A view of one record of a live bank, by its handle."""

    __slots__ = ("_bank", "_handle")

    def __init__(self, bank, handle):
        self._bank = bank
        self._handle = handle

    def _h(self):
        self._bank._b()  # raises once the bank is closed
        return self._handle

    def __eq__(self, other):
        return type(other) is type(self) and other._handle == self._handle

    def __hash__(self):
        return hash((type(self), self._handle))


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

    @property
    def target(self):
        out = ctypes.c_void_p()
        code = _c.sfLayerGetInstrument(self._h(), ctypes.byref(out))
        if code == 400:
            return None
        if code != 0:
            raise TarvoError(code, "sfLayerGetInstrument")
        return Instrument(self._bank, out.value)

    @target.setter
    def target(self, instrument):
        _call("sfLayerChangeInstrument", self._h(), instrument._h())

    instrument = target

    def download(self):
        """Loads this layer (in a dummy preset) into the bound device."""
        _call("sfDrvLoadPresetZone", self._bank._b(), self._h())

    def copy_to(self, preset):
        out = ctypes.c_void_p()
        fn = "sfLayerCopy" if self.target is not None else "sfLayerCopyGlobal"
        _call(fn, self._h(), preset._h(), ctypes.byref(out))
        return Layer(self._bank, out.value, preset)


class Split(_Zone):
    """An instrument zone; its target is a Sample (None for the global split)."""

    __slots__ = ()
    _kind = "Split"
    _level = "instrument"

    @property
    def target(self):
        out = ctypes.c_void_p()
        code = _c.sfSplitGetSample(self._h(), ctypes.byref(out))
        if code == 600:
            return None
        if code != 0:
            raise TarvoError(code, "sfSplitGetSample")
        return Sample(self._bank, out.value)

    @target.setter
    def target(self, sample):
        _call("sfSplitChangeSample", self._h(), sample._h())

    sample = target

    def download(self):
        """Loads this split (in a dummy instrument) into the bound device."""
        _call("sfDrvLoadInstrZone", self._bank._b(), self._h())

    def copy_to(self, instrument):
        out = ctypes.c_void_p()
        fn = "sfSplitCopy" if self.target is not None else "sfSplitCopyGlobal"
        _call(fn, self._h(), instrument._h(), ctypes.byref(out))
        return Split(self._bank, out.value, instrument)


class _ZoneOwner(_Record):
    """A preset (with layers) or an instrument (with splits)."""

    __slots__ = ()
    _noun = ""
    _zone = None

    def _zones(self):
        kind = self._zone._kind
        h = self._h()
        first_empty = 300 if kind == "Layer" else 450
        return _walk(f"sf{kind}GetFirst", (f"sf{kind}GetNext", None), (h,),
                     lambda out: self._zone(self._bank, out.value, self), empty_codes=(first_empty,))

    @property
    def name(self):
        return _name_of(f"sf{self._noun}GetName", self._h())

    @name.setter
    def name(self, value):
        _call(f"sf{self._noun}SetName", self._bank._b(), self._h(), _name_bytes(value))

    def set_stored_name(self, value):
        """Stores `value` (at most 20 bytes) as this record's name exactly as given, NOT
        compared with the bank's other names (the `name` setter refuses a name in use), with
        copy number 0: a bank whose file holds a name twice can be rebuilt record by record."""
        _call(f"tarvo{self._noun}SetStoredName", self._bank._b(), self._h(), _name_bytes(value))

    @property
    def samples(self):
        """Every sample this record plays, once (for a preset: through its instruments)."""
        bank = self._bank._b()
        h = self._h()
        first_empty = (300,) if self._noun == "Preset" else (450,)
        return _walk(f"sf{self._noun}GetSmplFirst",
                     (f"sf{self._noun}GetSmplNext", lambda _h: (bank, h)), (bank, h),
                     lambda out: Sample(self._bank, out.value), empty_codes=first_empty)

    def delete(self):
        _call(f"sf{self._noun}Delete", self._bank._b(), self._h())

    def modulator_view(self, zones=None):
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

    def _view_args(self, zones):
        """(global zone, array of zones, count) for the view calls; None when there is nothing
        to view (no global zone and no zone chosen)."""
        own = self._zones()
        glob = own[0] if own and own[0].target is None else None
        chosen = [z for z in own if z != glob] if zones is None else list(zones)
        for z in chosen:
            if not isinstance(z, self._zone) or z.owner != self:
                raise ValueError(f"{z!r} is not a zone of {self!r}")
        if glob is None and not chosen:
            return None
        array = (ctypes.c_void_p * max(1, len(chosen)))(*[z._h() for z in chosen])
        return (glob._h() if glob is not None else None, array, len(chosen))

    def _zone_array(self, zones):
        zones = list(zones)
        if not zones:
            raise ValueError("no zone chosen")
        for z in zones:
            if not isinstance(z, self._zone) or z.owner != self:
                raise ValueError(f"{z!r} is not a zone of {self!r}")
        return (ctypes.c_void_p * len(zones))(*[z._h() for z in zones]), len(zones)

    def set_shared_modulator(self, zones, source, destination, amount, amount_source=0,
                             transform=0):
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

    def new_global_zone(self):
        out = ctypes.c_void_p()
        _call(f"sf{self._zone._kind}NewGlobal", self._h(), ctypes.byref(out))
        return self._zone(self._bank, out.value, self)

    @property
    def global_zone(self):
        zones = self._zones()
        return zones[0] if zones and zones[0].target is None else None

    def __repr__(self):
        return f"<{type(self).__name__} {self.name!r}>"


class Preset(_ZoneOwner):
    __slots__ = ()
    _noun = "Preset"
    _zone = Layer

    layers = property(lambda self: self._zones(), doc="the layers, the global one first")
    global_layer = property(lambda self: self.global_zone)
    new_global_layer = _ZoneOwner.new_global_zone

    @property
    def bank_number(self):
        return _u16("sfPresetGetBankID", self._h())

    @bank_number.setter
    def bank_number(self, value):
        _call("sfPresetSetBankID", self._bank._b(), self._h(), int(value))

    @property
    def preset_number(self):
        return _u16("sfPresetGetPresetID", self._h())

    @preset_number.setter
    def preset_number(self, value):
        _call("sfPresetSetPresetID", self._bank._b(), self._h(), int(value))

    @property
    def number(self):
        """(bank number, preset number)"""
        return (self.bank_number, self.preset_number)

    def new_layer(self, instrument):
        out = ctypes.c_void_p()
        _call("sfLayerNew", self._h(), instrument._h(), ctypes.byref(out))
        return Layer(self._bank, out.value, self)

    def download(self):
        """Loads this preset, with its own numbers, into the bound device."""
        _call("sfDrvLoadPreset", self._bank._b(), self._h())

    def copy(self, name, bank_number, preset_number):
        out = ctypes.c_void_p()
        _call("sfPresetCopy", self._bank._b(), self._h(), bank_number, preset_number,
              _name_bytes(name), ctypes.byref(out))
        return Preset(self._bank, out.value)

    def __repr__(self):
        return f"<Preset {self.bank_number:03d}:{self.preset_number:03d} {self.name!r}>"


class Instrument(_ZoneOwner):
    __slots__ = ()
    _noun = "Instr"
    _zone = Split

    splits = property(lambda self: self._zones(), doc="the splits, the global one first")
    global_split = property(lambda self: self.global_zone)
    new_global_split = _ZoneOwner.new_global_zone

    def new_split(self, sample):
        out = ctypes.c_void_p()
        _call("sfSplitNew", self._h(), sample._h(), ctypes.byref(out))
        return Split(self._bank, out.value, self)

    def copy(self, name):
        out = ctypes.c_void_p()
        _call("sfInstrCopy", self._bank._b(), self._h(), _name_bytes(name), ctypes.byref(out))
        return Instrument(self._bank, out.value)

    @property
    def presets(self):
        """The presets with a layer on this instrument, each once, in list order (the engine's
        search)."""
        return _distinct(_search(self._bank, "PresetByInstrument", self, 250, Preset))

    @property
    def layers_using(self):
        """Every layer that plays this instrument, preset by preset (Layer.owner is its
        preset)."""
        return [l for p in self.presets for l in p.layers if l.target == self]

    def sample_offset_pairs(self, zones=None):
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

    def set_sample_offset(self, zones, offset, amount, source="none", amount_source=0,
                          transform=0):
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

    def download(self):
        """Loads this instrument (in a dummy preset) into the bound device."""
        _call("sfDrvLoadInstr", self._bank._b(), self._h())


# Sample header items: number, ctypes type.
_SAMPLE_ITEMS = {
    "start": (2, ctypes.c_uint32), "end": (3, ctypes.c_uint32),
    "loop_start": (4, ctypes.c_uint32), "loop_end": (5, ctypes.c_uint32),
    "rate": (6, ctypes.c_uint32), "pitch": (7, ctypes.c_uint8), "correction": (8, ctypes.c_int8),
    "link": (9, ctypes.c_uint16), "type": (10, ctypes.c_uint16),
}


def _sample_item(attr):
    item, ctype = _SAMPLE_ITEMS[attr]

    def get(self):
        v = ctype()
        _call("sfSmplGetData", self._h(), item, ctypes.sizeof(v), ctypes.byref(v))
        return v.value

    def put(self, value):
        v = ctype(int(value))
        _call("sfSmplSetData", self._bank._b(), self._h(), item, ctypes.byref(v))

    return property(get, put)


class Sample(_Record):
    """A sample header. Positions are the bank's own (start, end and loop points counted from
    the beginning of its sample data); type: 1 mono, 2 right, 4 left, 8 linked, 0x8000 ROM."""

    __slots__ = ()
    MONO, RIGHT, LEFT, LINKED, ROM = 1, 2, 4, 8, 0x8000

    for _attr in _SAMPLE_ITEMS:
        locals()[_attr] = _sample_item(_attr)
    del _attr

    @property
    def name(self):
        return _text(self._raw_name())

    def set_stored_name(self, value):
        """Stores `value` (at most 20 bytes) as this sample's name exactly as given, NOT
        compared with the bank's other sample names (the `name` setter refuses a name in use),
        with copy number 0."""
        _call("tarvoSmplSetStoredName", self._bank._b(), self._h(), _name_bytes(value))

    def _raw_name(self):
        """The name's bytes as the header holds them, up to the first zero byte."""
        buf = ctypes.create_string_buffer(21)
        _call("sfSmplGetData", self._h(), 1, 20, buf)
        return buf.raw[:20].split(b"\0", 1)[0]

    @name.setter
    def name(self, value):
        _call("sfSmplSetData", self._bank._b(), self._h(), 1, _name_bytes(value))

    @property
    def length(self):
        return self.end - self.start

    @property
    def is_rom(self):
        return bool(self.type & Sample.ROM)

    @property
    def bits(self):
        out = ctypes.c_uint32()
        _call("sfGetSmplBitSize", self._h(), ctypes.byref(out))
        return out.value

    @property
    def linked(self):
        """The partner of a stereo or linked pair, or None."""
        out = ctypes.c_void_p()
        code = _c.sfSmplGetLinkedSmpl(self._h(), ctypes.byref(out))
        if code == 600:
            return None
        if code != 0:
            raise TarvoError(code, "sfSmplGetLinkedSmpl")
        return Sample(self._bank, out.value)

    def _stereo_partner(self):
        """The partner of a left or right sample whose partner links back to it, else None:
        the pairs written as one two-channel file."""
        if not self.type & (Sample.LEFT | Sample.RIGHT):
            return None
        partner = self.linked
        if partner is None or partner.linked != self:
            return None
        return partner

    def link_with(self, right):
        """Makes this sample the left and `right` the right half of a stereo pair. (`link` is
        the header's link field, the partner's index in the bank's sample list.)"""
        _call("sfSmplLink", self._bank._b(), self._h(), right._h())

    def unlink(self):
        partner = self.linked
        if partner is None:
            raise TarvoError(602, "sfSmplUnLink")
        _call("sfSmplUnLink", self._h(), partner._h())

    def delete(self, with_partner=False):
        _call("sfSPSmplDelete" if with_partner else "sfSmplDelete", self._bank._b(), self._h())

    def extract(self, stream=None):
        """Writes the points to a new sample data file (a 28-byte header, then the points) and
        returns its path; the file is the caller's. With a binary `stream` the file's bytes
        are written to it instead (as `tarvo extract BANK SAMPLE -` writes them), the file is
        removed and None is returned."""
        out = ctypes.c_void_p()
        _call("sfSmplExtract", self._bank._b(), self._h(), ctypes.byref(out))
        path = _taken_path(out)
        if stream is None:
            return path
        try:
            _copy_to_stream(path, stream)
        finally:
            os.remove(path)
        return None

    def extract_from_device(self):
        """Copies this ROM sample's points out of the bound device into a new sample data file
        and returns its path; the file is the caller's."""
        out = ctypes.c_void_p()
        _call("sfDrvROMExtract", self._h(), ctypes.byref(out))
        return _taken_path(out)

    def play(self, loop=None, pitch_offset=0):
        """Sounds this sample on the bound device (transferred first when the device lacks it),
        moved by `pitch_offset` cents; `loop` (start, end) counted from the sample's first point,
        None for no loop (a ROM sample then plays its own). Returns a Playing, which stop() or
        the end of a with block ends."""
        start, end = (0, 0) if loop is None else loop
        out = ctypes.c_void_p()
        _call("sfDrvPlaySmpl", self._bank._b(), self._h(), start, end, pitch_offset,
              ctypes.byref(out))
        return Playing(self, out.value)

    def export_wav(self, path, pair=False):
        """Writes the sample to `path` as a PCM WAV file in its own depth (16 or 24 bits) with a
        sampler chunk (unity note, loop). With pair, a left or right sample is written with its
        partner as one two-channel file. An existing file is replaced. `path` may be a binary
        stream in place of a path (the bytes a file gets, as `tarvo export BANK SAMPLE -`
        writes them)."""
        fn = "sfSPSmplExport2Wave" if pair else "sfSmplExport2Wave"
        if not _is_stream(path):
            _call(fn, self._bank._b(), self._h(), _path(path))
            return
        with _private_dir("tarvo-export-") as work:
            temp = os.path.join(work, "sample.wav")
            _call(fn, self._bank._b(), self._h(), _path(temp))
            _copy_to_stream(temp, path)

    def copy(self, name):
        """A copy in the same bank under `name` (a left or right sample: a new linked pair,
        named base(L) and base(R) from this sample's name; the new left sample is returned)."""
        out = ctypes.c_void_p()
        _call("sfSampleCopy", self._bank._b(), self._h(), _name_bytes(name), ctypes.byref(out))
        return Sample(self._bank, out.value)

    @property
    def instruments(self):
        """The instruments with a split on this sample, each once (the engine's search)."""
        return _distinct(_search(self._bank, "InstrumentBySample", self, 400, Instrument))

    @property
    def presets(self):
        """The presets that play this sample through an instrument, each once."""
        return _distinct(_search(self._bank, "PresetBySample", self, 250, Preset))

    @property
    def splits_using(self):
        """Every split that plays this sample, instrument by instrument."""
        return [z for i in self.instruments for z in i.splits if z.target == self]

    def __repr__(self):
        return f"<Sample {self.name!r} {self.length} points at {self.rate} Hz>"


# ---- the bank ---------------------------------------------------------------------------

INFO_ITEMS = {"ifil": 1, "irom": 2, "iver": 3, "isng": 4, "INAM": 5, "IPRD": 6, "IENG": 7,
              "ISFT": 8, "ICRD": 9, "ICMT": 10, "ICOP": 11}
_VERSION_ITEMS = {1, 3}
SAVE_VERSIONS = {"2.00": 0x20000, "2.01": 0x20001, "2.04": 0x20004}


class Info(MutableMapping):
    """The bank's INFO items by id ("INAM", "ICMT", ...): texts as str, the versions ifil and
    iver as (major, minor). Only the items the bank holds are listed."""

    def __init__(self, bank):
        self._bank = bank

    @staticmethod
    def _item(key):
        try:
            return INFO_ITEMS[key]
        except KeyError:
            raise KeyError(f"no INFO item is called {key!r}") from None

    def __getitem__(self, key):
        item = self._item(key)
        b = self._bank._b()
        size = ctypes.c_uint32()
        _call("sfGetINFOSize", b, item, ctypes.byref(size))
        if size.value == 0:
            raise KeyError(key)
        buf = ctypes.create_string_buffer(size.value)
        _call("sfGetINFO", b, item, size.value, buf)
        if item in _VERSION_ITEMS:
            major, minor = (ctypes.c_uint16 * 2).from_buffer_copy(buf.raw[:4])
            return (major, minor)
        return _text(buf.raw)

    def __setitem__(self, key, value):
        item = self._item(key)
        if item in _VERSION_ITEMS:
            major, minor = value
            raw = (ctypes.c_uint16 * 2)(major, minor)
        else:
            raw = ctypes.create_string_buffer(str(value).encode("utf-8"))
        _call("sfSetINFO", self._bank._b(), item, raw)

    def __delitem__(self, key):
        raise TypeError("INFO items cannot be removed, only set")

    def __iter__(self):
        return iter([k for k in INFO_ITEMS if k in self])

    def __contains__(self, key):
        if key not in INFO_ITEMS:
            return False
        size = ctypes.c_uint32()
        _call("sfGetINFOSize", self._bank._b(), INFO_ITEMS[key], ctypes.byref(size))
        return size.value != 0

    def __len__(self):
        return len(list(iter(self)))

    def __repr__(self):
        return f"Info({dict(self.items())!r})"


class _Records(Mapping):
    """A bank's presets, instruments or samples in bank order: iterate, count, or look one up."""

    def __init__(self, bank, cls, noun, empty_code):
        self._bank, self._cls, self._noun, self._empty = bank, cls, noun, empty_code

    def __iter__(self):
        b = self._bank._b()
        return iter(_walk(f"sf{self._noun}GetFirst", (f"sf{self._noun}GetNext", None), (b,),
                          lambda out: self._cls(self._bank, out.value), empty_codes=(self._empty,)))

    def __len__(self):
        return _u16(f"sf{self._noun}Count", self._bank._b())

    def __getitem__(self, key):
        out = ctypes.c_void_p()
        if self._noun == "Preset":
            bank_number, preset_number = key
            _call("sfPresetGet", self._bank._b(), bank_number, preset_number, ctypes.byref(out))
        else:
            _call(f"sf{self._noun}Get", self._bank._b(), _name_bytes(key), ctypes.byref(out))
        return self._cls(self._bank, out.value)

    def __repr__(self):
        return f"[{', '.join(repr(r) for r in self)}]"


class Bank:
    """A bank held by the engine. Use it as a context manager, or call close()."""

    def __init__(self, handle, path=None):
        self._handle = handle
        self.path = path
        self.info = Info(self)
        self.presets = _Records(self, Preset, "Preset", 250)
        self.instruments = _Records(self, Instrument, "Instr", 400)
        self.samples = _Records(self, Sample, "Smpl", 600)
        self._duplicate_check = False

    def _b(self):
        if self._handle is None:
            raise ValueError("the bank is closed")
        return self._handle

    @property
    def closed(self):
        return self._handle is None

    def close(self):
        """Releases the bank and everything in it; its records are dead afterwards."""
        if self._handle is not None:
            handle, self._handle = self._handle, None
            _call("sfRelease", handle)

    def close_file(self):
        """Closes the bank's source file; the engine opens it again when it needs its data."""
        _call("sfClose", self._b())

    def change_source(self, path):
        """Makes the bank reach its source file (where its sample data is read from) by `path`
        from now on, e.g. after the file was moved; call close_file() first (SF_ERR_FAILED while
        the file is open). The path is not checked here: a file that is not the source shows
        when data is next read."""
        _call("sfChangeIntSrcFile", self._b(), _path(path))
        self.path = str(path)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    @property
    def version(self):
        return self.info["ifil"]

    def sample_memory(self, bits=16):
        out = ctypes.c_uint32()
        _call("sfGetSFBankSize", self._b(), bits, ctypes.byref(out))
        return out.value

    def save(self, path, version=None, backup=True):
        """Writes the bank to `path` and binds it to the written file. Over the bank's own file
        the old one is kept as .bak unless backup is False. version: "2.00", "2.01" or "2.04";
        by default 2.04 for a bank with 24-bit samples or of version 2.04, else 2.01.

        `path` may be a binary stream (an object with write(), such as sys.stdout.buffer or
        io.BytesIO) in place of a path: the bank is written to it as save_copy() writes it, and
        stays bound to its source, since a stream is no file to read sample data from."""
        if _is_stream(path):
            self.save_copy(path, version)
            return
        _call("sfSaveAsToOrg", self._b(), _path(path), 1 if backup else 0, self._save_version(version))
        self.path = str(path)

    def save_copy(self, path, version=None):
        """Writes a copy to `path` (a path, or a binary stream: the bytes written to it are those
        a save to a file writes); the bank stays bound to its source."""
        code = self._save_version(version)
        if not _is_stream(path):
            _call("sfSaveToTempFile", self._b(), _path(path), 0, code)
            return
        # The engine writes files with seeks: the copy is made in a private directory, then
        # copied to the stream.
        with _private_dir("tarvo-save-") as work:
            temp = os.path.join(work, "bank.sf2")
            _call("sfSaveToTempFile", self._b(), _path(temp), 0, code)
            _copy_to_stream(temp, path)

    def unpack(self, directory, wav=False):
        """Writes this bank, with its edits, as the tree tarvo.unpack() writes: the bank is
        saved (as save_copy() saves it, in the version save() chooses) to a private temporary
        directory and that file unpacked; the bank stays bound to its source."""
        with _private_dir("tarvo-unpack-") as work:
            temp = os.path.join(work, "bank.sf2")
            self.save_copy(temp)
            unpack(temp, directory, wav=wav)

    def _save_version(self, version):
        if version is None:
            wide = self.version >= (2, 4) or any(s.bits == 24 for s in self.samples)
            return SAVE_VERSIONS["2.04" if wide else "2.01"]
        try:
            return SAVE_VERSIONS[str(version)]
        except KeyError:
            raise ValueError(f"version {version!r} is not one of {', '.join(SAVE_VERSIONS)}") from None

    def new_preset(self, name, bank_number, preset_number, instrument=None):
        out = ctypes.c_void_p()
        _call("sfPresetNew", self._b(), _name_bytes(name), bank_number, preset_number,
              instrument._h() if instrument is not None else None, ctypes.byref(out))
        return Preset(self, out.value)

    def new_instrument(self, name, sample=None):
        out = ctypes.c_void_p()
        _call("sfInstrNew", self._b(), _name_bytes(name),
              sample._h() if sample is not None else None, ctypes.byref(out))
        return Instrument(self, out.value)

    def new_rom_sample(self, name, start, loop_start, loop_end, end):
        out = ctypes.c_void_p()
        _call("sfSmplNewROM", self._b(), _name_bytes(name), start, loop_start, loop_end, end,
              ctypes.byref(out))
        return Sample(self, out.value)

    @property
    def bank_numbers(self):
        """The bank numbers the presets use, sorted."""
        return sorted({p.bank_number for p in self.presets})

    # ---- samples in, records between banks ----

    def import_wav(self, path, name=None):
        """Adds the PCM WAV file at `path` (8, 16 or 24 bits, mono or stereo) as a new sample
        named `name` (by default the file's name without directory and extension, cut to 20
        bytes); a taken name gets a copy number. A stereo file gives a linked pair base(L) and
        base(R). Returns the new sample (the left one of a pair)."""
        field = _name_bytes(_name_from_path(path) if name is None else name)
        out = ctypes.c_void_p()
        _call("sfImportSmplWave", _path(path), self._b(), field, ctypes.byref(out))
        return Sample(self, out.value)

    def import_audio(self, path, name=None):
        """Adds the audio file at `path` as a new sample, as `tarvo import` does: a plain PCM WAV
        file goes to the engine as it is (see import_wav); any other file libsndfile reads (WAV
        of another format such as floating point or WAVE_FORMAT_EXTENSIBLE, AIFF, FLAC, ...) is
        first converted to a PCM WAV file of 16 bits, or 24 for deeper and floating-point data,
        in a private temporary directory, keeping the loop and unity note libsndfile reads from
        it. A file of more than two channels is refused (SF_ERR_FORMAT); a file the engine
        refuses for another reason is not converted. OSError when a conversion is needed and
        libsndfile is not installed. Returns the new sample (the left one of a pair)."""
        field = _name_bytes(_name_from_path(path) if name is None else name)
        out = ctypes.c_void_p()
        code = _c.sfImportSmplWave(_path(path), self._b(), field, ctypes.byref(out))
        if code == _SF_ERR_FORMAT:
            from . import _sndfile
            with _private_dir("tarvo-import-") as work:
                temp = os.path.join(work, "converted.wav")
                try:
                    converted = _sndfile.convert_to_pcm(path, temp)
                except _sndfile.ConversionError as e:
                    code = {"channels": _SF_ERR_FORMAT, "read": 2, "write": 4}[e.kind]
                    raise TarvoError(code, "import_audio",
                                     f"cannot import {os.fsdecode(path)}: {e}") from None
                if converted is not None:
                    code = _c.sfImportSmplWave(_path(temp), self._b(), field, ctypes.byref(out))
        if code != 0:
            raise (NotFound if code in _NOT_FOUND else TarvoError)(code, "sfImportSmplWave")
        return Sample(self, out.value)

    def export_all(self, directory):
        """Writes every sample to `directory` (made when missing) as `tarvo export --all` does:
        a stereo pair (halves that link each other) as one two-channel file named after the
        halves' common name ("Piano(L)" and "Piano(R)" give "Piano.wav"), any other sample as a
        mono file; file names are the sample names with '/', '\\', control bytes and ':*?"<>|'
        turned into '_' (names that come out alike get " (2)", " (3)", ...). ROM samples have no
        data in the bank and are left out. Each file is written in a private directory inside
        `directory` and put in place when complete; existing files of those names are replaced.
        Returns an Exported(path, samples) per file, samples the one sample or the pair (left
        first), in bank order."""
        target = os.fsencode(directory)
        if os.path.exists(target):
            if not os.path.isdir(target):
                raise NotADirectoryError(f"{os.fsdecode(target)} exists and is not a directory")
        else:
            os.mkdir(target)
        jobs, done, taken = [], set(), set()
        for sample in self.samples:
            if sample in done or sample.is_rom:
                continue
            partner = sample._stereo_partner()
            name = sample._raw_name()
            pair = (sample,)
            if partner is not None:
                done.add(partner)
                left, right = (sample, partner) if sample.type & Sample.LEFT else (partner, sample)
                name = _pair_name(left._raw_name(), right._raw_name())
                pair = (left, right)
            base = _safe_file_name(name)
            file, n = base, 2
            while file in taken:
                file, n = base + b" (%d)" % n, n + 1
            taken.add(file)
            jobs.append((sample, partner is not None, os.path.join(target, file + b".wav"), pair))
        written = []
        with _private_dir(".tarvo-export-", target) as work:
            for i, (sample, pair, path, records) in enumerate(jobs):
                temp = os.path.join(os.fsencode(work), b"%d.wav" % i)
                _call("sfSPSmplExport2Wave" if pair else "sfSmplExport2Wave", self._b(),
                      sample._h(), temp)
                _sync_file(temp)
                os.replace(temp, path)
                written.append(Exported(os.fsdecode(path), records))
        _sync_file(target)
        return written

    @property
    def duplicate_check(self):
        """While True, imports into this bank reuse (instruments, presets) or refuse (samples,
        SF_ERR 609) a sample the bank holds already with the same header and data."""
        return self._duplicate_check

    @duplicate_check.setter
    def duplicate_check(self, on):
        _call("sfCheckDuplicateSmpl", self._b(), 1 if on else 0)
        self._duplicate_check = bool(on)

    def import_sample(self, sample, name=None, pair=False):
        """Copies `sample` (of this or another open bank) into this bank under `name` (by
        default its own). With pair a left or right sample comes with its partner as a new
        linked pair (named from the left sample; `name` is not used). Returns the new sample
        (the left one of a pair)."""
        out = ctypes.c_void_p()
        _call("sfSPImportSmplSF2" if pair else "sfImportSmplSF2", sample._bank._b(), sample._h(),
              self._b(), _name_bytes(sample.name if name is None else name), ctypes.byref(out))
        return Sample(self, out.value)

    def import_instrument(self, instrument, name=None, pair=False):
        """Copies `instrument` (of this or another open bank) into this bank with its splits and
        the samples they use, under `name` (by default its own); with pair, stereo samples come
        as whole pairs."""
        out = ctypes.c_void_p()
        _call("sfSPImportInstr" if pair else "sfImportInstr", instrument._bank._b(),
              instrument._h(), self._b(),
              _name_bytes(instrument.name if name is None else name), ctypes.byref(out))
        return Instrument(self, out.value)

    def import_preset(self, preset, number=None, name=None, pair=False):
        """Copies `preset` (of this or another open bank) into this bank with its layers, the
        instruments they use and their samples, as preset `number` ((bank, preset); by default
        its own numbers) named `name` (by default its own)."""
        bank_number, preset_number = preset.number if number is None else number
        out = ctypes.c_void_p()
        _call("sfSPImportPreset" if pair else "sfImportPreset", preset._bank._b(), preset._h(),
              self._b(), bank_number, preset_number,
              _name_bytes(preset.name if name is None else name), ctypes.byref(out))
        return Preset(self, out.value)

    def preset_part(self, preset):
        """A new bank holding only `preset` of this bank (its numbers and name, the instruments
        it plays and their samples) and this bank's INFO items, as `tarvo split` writes each
        part; save it where it belongs (it is not saved here)."""
        part = new(engine=None)
        try:
            for key, value in self.info.items():
                if key != "ifil":
                    part.info[key] = value
            part.import_preset(preset)
        except BaseException:
            part.close()
            raise
        return part

    def prune(self):
        """Deletes the instruments no preset plays, then the samples no instrument plays any
        more, as `tarvo prune` does: a sample whose stereo partner is played stays, so the pair
        stays whole. Returns what was deleted, in order: ("instrument" or "sample", name)."""
        removed = []
        for instr in list(self.instruments):
            if not instr.presets:
                name = instr.name
                instr.delete()
                removed.append(("instrument", name))
        played = {split.target for instr in self.instruments for split in instr.splits
                  if split.target is not None}
        for sample in list(self.samples):
            if sample in played:
                continue
            partner = sample.linked
            if partner is not None and partner in played and partner.linked == sample:
                continue
            name = sample.name
            sample.delete()
            removed.append(("sample", name))
        return removed

    # ---- the bound device ----

    def download(self, zones):
        """Loads a set of layers (in a dummy preset) or of splits (in a dummy instrument) into
        the bound device; a Preset, Instrument, Layer or Split has its own download()."""
        zones = list(zones)
        kind = type(zones[0])._kind if zones else "Layer"
        if any(type(z)._kind != kind for z in zones):
            raise ValueError("download takes layers or splits, not both")
        array = (ctypes.c_void_p * max(1, len(zones)))(*[z._h() for z in zones])
        _call("sfDrvLoadPresetZones" if kind == "Layer" else "sfDrvLoadInstrZones", self._b(),
              array, len(zones))

    def clear_device(self):
        """Frees this bank's samples held in the bound device and clears the device."""
        _call("sfDrvClearDRAM", self._b())

    def delete_bank_number(self, number):
        _call("sfBankDelete", self._b(), number)

    def copy_bank_number(self, source, target):
        _call("sfBankCopy", self._b(), source, target)

    def __repr__(self):
        if self.closed:
            return "<Bank closed>"
        return f"<Bank {self.path or 'new'}: {len(self.presets)} presets>"


Exported = namedtuple("Exported", "path samples")
Exported.__doc__ = "A WAV file Bank.export_all() wrote: its path and the sample or pair in it."


# ---- synthesizer devices ----

Device = namedtuple("Device", "number name rom_name rom_version sound_engine attr version_a "
                    "version_b memory_bytes")
Device.__doc__ = ("A synthesizer device the device managers offer: versions as (major, minor), "
                  "sample memory in bytes.")


def _version(word):
    return (word >> 16, word & 0xFFFF)


def device_count():
    """The number of devices the managers offer (SF_ERR 653 when no manager is found)."""
    out = ctypes.c_uint16()
    _call("sfDrvGetNumDev", ctypes.byref(out))
    return out.value


def device_info(number):
    """The Device numbered `number`, bound or not."""
    name, rom, engine = (ctypes.create_string_buffer(n) for n in (41, 5, 17))
    info = _lib.DevInfoEx(ctypes.sizeof(_lib.DevInfoEx), ctypes.cast(name, ctypes.c_char_p), 41,
                          ctypes.cast(rom, ctypes.c_char_p), 5,
                          ctypes.cast(engine, ctypes.c_char_p), 17)
    _call("sfDrvGetDevInfoEx", number, ctypes.byref(info))
    memory = ctypes.c_uint32()
    _call("sfDrvGetDRAMSize", number, ctypes.byref(memory))
    return Device(number, _text(name.raw), _text(rom.raw), _version(info.romVer), _text(engine.raw),
                  info.attr, _version(info.verA), _version(info.verB), memory.value)


def devices():
    """Every device the managers offer, by number (as `tarvo devices` lists them)."""
    return [device_info(n) for n in range(device_count())]


class BoundDevice:
    """The device bound by bind_device(); as a context manager it is unbound on exit."""

    def __init__(self, number):
        self.number = number

    @property
    def rom(self):
        """(ROM version, ROM name, sound-engine name) of a device bound through a dispatch
        manager (SF_ERR 1 in a KORVA binding)."""
        version, rom, engine = ctypes.c_uint32(), ctypes.create_string_buffer(5), ctypes.create_string_buffer(17)
        _call("sfDrvGetROMVer", ctypes.byref(version), rom, engine)
        return (_version(version.value), _text(rom.raw), _text(engine.raw))

    # ---- audition, on MIDI channel 1 ----

    def note_on(self, note, velocity=100):
        """Starts `note` (0-127) with `velocity` (0-127) on what was downloaded last."""
        _call("sfDrvNoteON", note, velocity)

    def note_off(self, note):
        _call("sfDrvNoteOFF", note)

    def controller(self, number, value):
        """Sends MIDI controller `number` (0-127) with `value` (0-127)."""
        _call("sfDrvSetController", number, value)

    def pitch_bend(self, value=8192):
        """Bends by the 14-bit `value` (0-16383, 8192 the middle)."""
        if not 0 <= value <= 0x3FFF:
            raise ValueError(f"pitch bend {value} is not from 0 to 16383")
        _call("sfDrvPitchBend", value & 0x7F, value >> 7)

    def channel_pressure(self, pressure):
        _call("sfDrvChnPressure", pressure)

    def end(self, bank=None):
        """Frees `bank`'s samples in the device, clears it and unbinds it."""
        _call("sfDrvEnd", bank._b() if bank is not None else None)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.end()

    def __repr__(self):
        return f"<BoundDevice {self.number}>"


class Playing:
    """A sample sounding on the device, from Sample.play() until stop()."""

    def __init__(self, sample, handle):
        self.sample = sample
        self._handle = handle

    @property
    def playing(self):
        return self._handle is not None

    def stop(self):
        if self._handle is not None:
            _call("sfDrvStopPlaySmpl", self.sample._h(), self._handle)
            self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def bind_device(number=None):
    """Binds device `number` (by default the current device number) and returns it as a
    BoundDevice. The engine binds one device at a time (SF_ERR 651 when one is bound)."""
    if number is None:
        _call("sfDrvStart")
    else:
        _call("sfDrvStartDev", number)
    return BoundDevice(current_device())


def current_device():
    """The current device number."""
    out = ctypes.c_uint16()
    _call("sfDrvGetCurDevNum", ctypes.byref(out))
    return out.value


def _path(path):
    return os.fsencode(path)



_SF_ERR_FORMAT = 4096


def _is_stream(target):
    return hasattr(target, "write") and not isinstance(target, (str, bytes, os.PathLike))


def _copy_to_stream(path, stream):
    with builtins.open(path, "rb") as f:
        shutil.copyfileobj(f, stream)


def _temp_root():
    """The directory temporary files go to, looked up on each call (TMPDIR, TEMP, TMP, then the
    system's): tempfile's own choice is made once per process."""
    for var in ("TMPDIR", "TEMP", "TMP"):
        d = os.environ.get(var)
        if d and os.path.isdir(d):
            return d
    return tempfile.gettempdir()


class _private_dir:
    """A directory of this process's own (mode 0700) inside `parent` (by default the
    temporary directory), removed with everything in it when the block ends, however it ends."""

    def __init__(self, prefix, parent=None):
        self._prefix, self._parent = prefix, parent

    def __enter__(self):
        parent = _temp_root() if self._parent is None else os.fsdecode(self._parent)
        self.path = tempfile.mkdtemp(prefix=self._prefix, dir=parent)
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


def _sync_file(path):
    """Makes a written file (or a directory's entries) durable; where the system cannot open
    the one or the other for that (a directory on Windows), nothing is done."""
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        return
    try:
        os.fsync(fd)
    except OSError:
        pass
    finally:
        os.close(fd)


def _name_from_path(path):
    """The name a sample imported from `path` gets: the file name without its directory and
    last extension, cut to 20 bytes at a character boundary ("Sample" when nothing is left)."""
    name = os.path.basename(os.fsencode(path))
    dot = name.rfind(b".")
    if dot > 0:
        name = name[:dot]
    if len(name) > 20:
        cut = 20
        while cut > 0 and (name[cut] & 0xC0) == 0x80:
            cut -= 1
        name = name[:cut]
    return name or b"Sample"


_UNSAFE_IN_FILE_NAMES = frozenset(b'/\\:*?"<>|')


def _safe_file_name(name):
    """A file name from a sample name (bytes): separators, the characters Windows refuses and
    control bytes become '_', trailing blanks and dots go, a name of dots alone or none is "_"."""
    out = bytes(ord("_") if c < 0x20 or c == 0x7F or c in _UNSAFE_IN_FILE_NAMES else c
                for c in name).rstrip(b" .")
    return out if out.strip(b".") else b"_"


def _pair_name(left, right):
    """A stereo file's name: the halves' common name without the L and R that tell them apart
    ("Piano(L)" and "Piano(R)" give "Piano", "Str L" and "Str R" give "Str"); the left name when
    they differ otherwise."""
    if len(left) != len(right):
        return left
    at = None
    for i, (a, b) in enumerate(zip(left, right)):
        if a == b:
            continue
        if at is not None or a not in b"Ll" or b not in b"Rr":
            return left
        at = i
    if at is None:
        return left
    base = left[:at] + left[at + 1:]
    paren = base.rfind(b"()")
    if paren != -1 and paren == at - 1:
        base = base[:paren] + base[paren + 2:]
    base = base.rstrip(b" _-")
    return base or left


def open(path, info_only=False):
    """Opens and loads a SoundFont 2 bank (only its INFO list with info_only)."""
    handle = ctypes.c_void_p()
    _call("sfOpen", _path(path), ctypes.byref(handle))
    bank = Bank(handle.value, str(path))
    try:
        _call("sfLoadInfo" if info_only else "sfLoadFile", handle.value)
    except BaseException:
        bank.close()
        raise
    return bank


def new(name=None, engine="EMU8000"):
    """An empty bank (version 2.01, INAM "User Bank" unless a name is given), made for the
    sound engine `engine` (isng; None leaves it out), as `tarvo new` makes one."""
    handle = ctypes.c_void_p()
    _call("sfNew", ctypes.byref(handle))
    bank = Bank(handle.value)
    try:
        if name is not None:
            bank.info["INAM"] = name
        if engine:
            bank.info["isng"] = engine
    except BaseException:
        bank.close()
        raise
    return bank


# ---- the tree commands, through the tool ---------------------------------------------------
# The JSON trees of unpack and pack and the banks of split are defined once, by the tarvo tool's
# own code; the binding runs that tool (the one beside the library it loaded), with an argument
# list and never through a shell.

class ToolError(Exception):
    """The tarvo tool, run for unpack, pack or split, failed: `status` is its exit status,
    `message` what it wrote on standard error (for a tree, every fault with its file and place),
    `command` the argument list it was run with."""

    def __init__(self, command, status, message):
        self.command, self.status, self.message = command, status, message
        super().__init__(message.strip() or f"{command[0]} ended with status {status}")


def _tool_candidates():
    explicit = os.environ.get("TARVO_TOOL")
    if explicit:
        return [explicit]
    exe = "tarvo.exe" if os.name == "nt" else "tarvo"
    here = os.path.dirname(os.path.abspath(__file__))
    found = []
    try:
        from . import _install  # written by `cmake --install`
        found.append(os.path.normpath(os.path.join(here, _install.BINDIR, exe)))
    except (ImportError, AttributeError):
        pass
    libdir = os.path.dirname(library_path)
    if libdir:
        found += [os.path.join(libdir, exe),  # Windows: tarvo.exe beside TARVO32.dll
                  os.path.join(libdir, "tools", exe),  # a build tree
                  os.path.normpath(os.path.join(libdir, "..", "bin", exe)),  # <prefix>/lib
                  os.path.normpath(os.path.join(libdir, "..", "..", "bin", exe))]  # lib/<triplet>
    else:
        on_path = shutil.which(exe)  # a library found by the system's search: a system tool
        if on_path:
            found.append(on_path)
    return found


def tool_path():
    """The tarvo tool the tree commands run: TARVO_TOOL when set, else the tool that belongs
    to the library the binding loaded (its prefix's bin directory, or its build tree).
    FileNotFoundError when there is none."""
    candidates = _tool_candidates()
    for path in candidates:
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return os.path.abspath(path)
    raise FileNotFoundError("the tarvo tool was not found beside " + library_path +
                            "; set TARVO_TOOL to its path. Looked at: " + ", ".join(candidates))


def _run_tool(command, options, operands):
    """Runs `tarvo COMMAND OPTIONS... -- OPERANDS...` and returns its standard output; the
    operands come after "--", so a path that starts with '-' is never taken for an option."""
    args = [tool_path(), command, *options, "--", *[os.fsdecode(o) for o in operands]]
    done = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True)
    if done.returncode != 0:
        raise ToolError(args, done.returncode, done.stderr.decode("utf-8", "replace"))
    return done.stdout.decode("utf-8", "surrogateescape")


def unpack(bank_path, directory, wav=False):
    """Writes the bank file `bank_path` as the tree of JSON and audio files `tarvo unpack`
    writes (`directory` must not exist, or be empty; samples as FLAC, or WAV with wav=True).
    ToolError, carrying the tool's message, when it fails."""
    _run_tool("unpack", ["--wav"] if wav else [], [bank_path, directory])


def pack(directory, bank_path, version=None, force=False):
    """Builds the bank of the tree `directory` (as unpack() writes it) and saves it as
    `bank_path`, as `tarvo pack` does: version "2.01" or "2.04" (by default the tree's own);
    an existing `bank_path` is replaced only with force. The whole tree is checked first: a
    fault raises ToolError with every fault the tool found, each with its file and place in it,
    and nothing is written."""
    options = (["--version", str(version)] if version is not None else []) + \
        (["--force"] if force else [])
    _run_tool("pack", options, [directory, bank_path])


def split(bank_path, directory, presets=None, force=False):
    """Writes every preset of the bank file `bank_path` (or those of `presets`, a list of
    (bank, preset) numbers) into `directory` as a bank of its own, as `tarvo split` does
    ("BBB-PPP NAME.sf2"); banks of those names are replaced only with force. Returns the paths
    written, in order (an open bank: see Bank.preset_part)."""
    options = []
    for bank_number, preset_number in presets or ():
        options += ["--preset", f"{int(bank_number)}:{int(preset_number)}"]
    if force:
        options.append("--force")
    out = _run_tool("split", options, [bank_path, directory])
    return [line for line in out.split("\n") if line]


from ._review import Difference, Finding, check, diff  # noqa: E402  (uses the classes above)
