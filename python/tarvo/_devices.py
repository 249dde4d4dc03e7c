"""Synthesizer devices: listing them, binding one, and audition on it."""

from __future__ import annotations

import ctypes
from typing import TYPE_CHECKING, List, NamedTuple, Optional, Tuple

from . import _lib
from ._engine import _call, _text

if TYPE_CHECKING:  # banks and samples use devices; this module is below them
    from ._bank import Bank
    from ._samples import Sample


class Device(NamedTuple):
    """A synthesizer device the device managers offer: versions as (major, minor), sample
    memory in bytes."""

    number: int
    name: str
    rom_name: str
    rom_version: Tuple[int, int]
    sound_engine: str
    attr: int
    version_a: Tuple[int, int]
    version_b: Tuple[int, int]
    memory_bytes: int


def _version(word: int) -> Tuple[int, int]:
    return (word >> 16, word & 0xFFFF)


def device_count() -> int:
    """The number of devices the managers offer (SF_ERR 653 when no manager is found)."""
    out = ctypes.c_uint16()
    _call("sfDrvGetNumDev", ctypes.byref(out))
    return out.value


def device_info(number: int) -> Device:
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


def devices() -> List[Device]:
    """Every device the managers offer, by number (as `tarvo devices` lists them)."""
    return [device_info(n) for n in range(device_count())]


class BoundDevice:
    """The device bound by bind_device(); as a context manager it is unbound on exit."""

    def __init__(self, number: int) -> None:
        self.number = number

    @property
    def rom(self) -> Tuple[Tuple[int, int], str, str]:
        """(ROM version, ROM name, sound-engine name) of a device bound through a dispatch
        manager (SF_ERR 1 in a KORVA binding)."""
        version, rom, engine = ctypes.c_uint32(), ctypes.create_string_buffer(5), ctypes.create_string_buffer(17)
        _call("sfDrvGetROMVer", ctypes.byref(version), rom, engine)
        return (_version(version.value), _text(rom.raw), _text(engine.raw))

    # ---- audition, on MIDI channel 1 ----

    def note_on(self, note: int, velocity: int = 100) -> None:
        """Starts `note` (0-127) with `velocity` (0-127) on what was downloaded last."""
        _call("sfDrvNoteON", note, velocity)

    def note_off(self, note: int) -> None:
        """Ends `note` (0-127)."""
        _call("sfDrvNoteOFF", note)

    def controller(self, number: int, value: int) -> None:
        """Sends MIDI controller `number` (0-127) with `value` (0-127)."""
        _call("sfDrvSetController", number, value)

    def pitch_bend(self, value: int = 8192) -> None:
        """Bends by the 14-bit `value` (0-16383, 8192 the middle)."""
        if not 0 <= value <= 0x3FFF:
            raise ValueError(f"pitch bend {value} is not from 0 to 16383")
        _call("sfDrvPitchBend", value & 0x7F, value >> 7)

    def channel_pressure(self, pressure: int) -> None:
        """Sends channel pressure `pressure` (0-127)."""
        _call("sfDrvChnPressure", pressure)

    def end(self, bank: Optional[Bank] = None) -> None:
        """Frees `bank`'s samples in the device, clears it and unbinds it."""
        _call("sfDrvEnd", bank._b() if bank is not None else None)

    def __enter__(self) -> BoundDevice:
        return self

    def __exit__(self, *exc: object) -> None:
        self.end()

    def __repr__(self) -> str:
        return f"<BoundDevice {self.number}>"


class Playing:
    """A sample sounding on the device, from Sample.play() until stop()."""

    def __init__(self, sample: Sample, handle: Optional[int]) -> None:
        self.sample = sample
        self._handle = handle

    @property
    def playing(self) -> bool:
        """True until stop()."""
        return self._handle is not None

    def stop(self) -> None:
        """Stops the sample (nothing when it was stopped already)."""
        if self._handle is not None:
            _call("sfDrvStopPlaySmpl", self.sample._h(), self._handle)
            self._handle = None

    def __enter__(self) -> Playing:
        return self

    def __exit__(self, *exc: object) -> None:
        self.stop()


def bind_device(number: Optional[int] = None) -> BoundDevice:
    """Binds device `number` (by default the current device number) and returns it as a
    BoundDevice. The engine binds one device at a time (SF_ERR 651 when one is bound)."""
    if number is None:
        _call("sfDrvStart")
    else:
        _call("sfDrvStartDev", number)
    return BoundDevice(current_device())


def current_device() -> int:
    """The current device number."""
    out = ctypes.c_uint16()
    _call("sfDrvGetCurDevNum", ctypes.byref(out))
    return out.value
