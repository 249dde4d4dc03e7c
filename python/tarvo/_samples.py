"""Sample headers: their items, links, data out of the bank, and audition."""

from __future__ import annotations

import ctypes
import os
from typing import IO, TYPE_CHECKING, Any, Dict, List, Optional, Tuple, Union, cast

from ._devices import Playing
from ._engine import _c, _call, _name_bytes, _path, _taken_path, _text
from ._errors import TarvoError
from ._files import _copy_to_stream, _is_stream, _write_to_stream
from ._records import _distinct, _Record, _search
from ._types import PathArg

if TYPE_CHECKING:  # presets and instruments play samples; this module is below them
    from ._presets import Instrument, Preset
    from ._zones import Split


# Sample header items: number, ctypes type, what the item is.
_SAMPLE_ITEMS: Dict[str, Tuple[int, Any, str]] = {
    "start": (2, ctypes.c_uint32, "first point, counted from the start of the bank's data"),
    "end": (3, ctypes.c_uint32, "the point after the last, counted as start is"),
    "loop_start": (4, ctypes.c_uint32, "first point of the loop, counted as start is"),
    "loop_end": (5, ctypes.c_uint32, "the point after the loop, counted as start is"),
    "rate": (6, ctypes.c_uint32, "sample rate in hertz"),
    "pitch": (7, ctypes.c_uint8, "original pitch: the MIDI key the sample sounds at"),
    "correction": (8, ctypes.c_int8, "pitch correction in cents"),
    "link": (9, ctypes.c_uint16, "the partner's index in the bank's sample list"),
    "type": (10, ctypes.c_uint16, "1 mono, 2 right, 4 left, 8 linked, 0x8000 ROM"),
}


def _sample_item(attr: str) -> Any:
    """The property of one sample header item: read with sfSmplGetData, set with
    sfSmplSetData (TarvoError: SF_ERR_SMPL_POINTS (608) for points that do not rise)."""
    item, ctype, what = _SAMPLE_ITEMS[attr]

    def get(self: Sample) -> int:
        v = ctype()
        _call("sfSmplGetData", self._h(), item, ctypes.sizeof(v), ctypes.byref(v))
        return int(v.value)

    def put(self: Sample, value: int) -> None:
        v = ctype(int(value))
        _call("sfSmplSetData", self._bank._b(), self._h(), item, ctypes.byref(v))

    return property(get, put, doc=f"The header's {attr}: {what} (int).")


class Sample(_Record):
    """A sample header. Positions are the bank's own (start, end and loop points counted from
    the beginning of its sample data); type: 1 mono, 2 right, 4 left, 8 linked, 0x8000 ROM.
    Reads and writes raise TarvoError (.code, .name) for the engine's refusals."""

    __slots__ = ()
    _gone = 600
    MONO, RIGHT, LEFT, LINKED, ROM = 1, 2, 4, 8, 0x8000

    start: int = _sample_item("start")
    end: int = _sample_item("end")
    loop_start: int = _sample_item("loop_start")
    loop_end: int = _sample_item("loop_end")
    rate: int = _sample_item("rate")
    pitch: int = _sample_item("pitch")
    correction: int = _sample_item("correction")
    link: int = _sample_item("link")
    type: int = _sample_item("type")

    @property
    def name(self) -> str:
        """The sample's name (at most 20 bytes); setting it renames the sample (TarvoError
        SF_ERR_SMPL_NAME_USED (606) for a name another sample holds)."""
        return _text(self._raw_name())

    @name.setter
    def name(self, value: str) -> None:
        _call("sfSmplSetData", self._bank._b(), self._h(), 1, _name_bytes(value))

    def set_stored_name(self, value: str) -> None:
        """Stores `value` (at most 20 bytes) as this sample's name exactly as given, NOT
        compared with the bank's other sample names (the `name` setter refuses a name in use),
        with copy number 0."""
        _call("tarvoSmplSetStoredName", self._bank._b(), self._h(), _name_bytes(value))

    def _raw_name(self) -> bytes:
        """The name's bytes as the header holds them, up to the first zero byte."""
        buf = ctypes.create_string_buffer(21)
        _call("sfSmplGetData", self._h(), 1, 20, buf)
        return buf.raw[:20].split(b"\0", 1)[0]

    @property
    def length(self) -> int:
        """The number of points (end - start)."""
        return self.end - self.start

    @property
    def is_rom(self) -> bool:
        """True for a sample in the device's ROM (no data in the bank)."""
        return bool(self.type & Sample.ROM)

    @property
    def bits(self) -> int:
        """The depth of the sample's points: 16 or 24."""
        out = ctypes.c_uint32()
        _call("sfGetSmplBitSize", self._h(), ctypes.byref(out))
        return out.value

    @property
    def linked(self) -> Optional[Sample]:
        """The partner of a stereo or linked pair, or None."""
        out = ctypes.c_void_p()
        code = _c.sfSmplGetLinkedSmpl(self._h(), ctypes.byref(out))
        if code == 600:
            return None
        if code != 0:
            raise TarvoError(code, "sfSmplGetLinkedSmpl")
        return Sample(self._bank, out.value)

    def _stereo_partner(self) -> Optional[Sample]:
        """The partner of a left or right sample whose partner links back to it, else None:
        the pairs written as one two-channel file."""
        if not self.type & (Sample.LEFT | Sample.RIGHT):
            return None
        partner = self.linked
        if partner is None or partner.linked != self:
            return None
        return partner

    def link_with(self, right: Sample) -> None:
        """Makes this sample the left and `right` the right half of a stereo pair. (`link` is
        the header's link field, the partner's index in the bank's sample list.)"""
        _call("sfSmplLink", self._bank._b(), self._h(), right._h())

    def unlink(self) -> None:
        """Ends the link between this sample and its partner (TarvoError SF_ERR_SMPL_LINK
        (602) when it has none)."""
        partner = self.linked
        if partner is None:
            raise TarvoError(602, "sfSmplUnLink")
        _call("sfSmplUnLink", self._h(), partner._h())

    def delete(self, with_partner: bool = False) -> None:
        """Deletes the sample (with_partner: and its stereo partner). TarvoError
        SF_ERR_SMPL_IN_USE (601) while a split plays it, SF_ERR_SMPL_PAIR_IN_USE (611)."""
        partner = self.linked if with_partner else None
        _call("sfSPSmplDelete" if with_partner else "sfSmplDelete", self._bank._b(), self._h())
        self._forget()
        if partner is not None and partner._handle not in {s._handle for s in self._bank.samples}:
            partner._forget()

    def extract(self, stream: Optional[IO[bytes]] = None) -> Optional[str]:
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

    def extract_from_device(self) -> str:
        """Copies this ROM sample's points out of the bound device into a new sample data file
        and returns its path; the file is the caller's."""
        out = ctypes.c_void_p()
        _call("sfDrvROMExtract", self._h(), ctypes.byref(out))
        return _taken_path(out)

    def play(self, loop: Optional[Tuple[int, int]] = None, pitch_offset: int = 0) -> Playing:
        """Sounds this sample on the bound device (transferred first when the device lacks it),
        moved by `pitch_offset` cents; `loop` (start, end) counted from the sample's first point,
        None for no loop (a ROM sample then plays its own). Returns a Playing, which stop() or
        the end of a with block ends."""
        start, end = (0, 0) if loop is None else loop
        out = ctypes.c_void_p()
        _call("sfDrvPlaySmpl", self._bank._b(), self._h(), start, end, pitch_offset,
              ctypes.byref(out))
        return Playing(self, out.value)

    def export_wav(self, path: Union[PathArg, IO[bytes]], pair: bool = False) -> None:
        """Writes the sample to `path` as a PCM WAV file in its own depth (16 or 24 bits) with a
        sampler chunk (unity note, loop). With pair, a left or right sample is written with its
        partner as one two-channel file. An existing file is replaced. `path` may be a binary
        stream in place of a path (the bytes a file gets, as `tarvo export BANK SAMPLE -`
        writes them)."""
        fn = "sfSPSmplExport2Wave" if pair else "sfSmplExport2Wave"
        if not _is_stream(path):
            _call(fn, self._bank._b(), self._h(), _path(cast(PathArg, path)))
            return
        _write_to_stream(cast(IO[bytes], path), "tarvo-export-", "sample.wav",
                         lambda temp: _call(fn, self._bank._b(), self._h(), _path(temp)))

    def copy(self, name: str) -> Sample:
        """A copy in the same bank under `name` (a left or right sample: a new linked pair,
        named base(L) and base(R) from this sample's name; the new left sample is returned)."""
        out = ctypes.c_void_p()
        _call("sfSampleCopy", self._bank._b(), self._h(), _name_bytes(name), ctypes.byref(out))
        return Sample(self._bank, out.value)

    @property
    def instruments(self) -> List[Instrument]:
        """The instruments with a split on this sample, each once (the engine's search)."""
        # The classes come from the bank, which knows every kind of record: this module is
        # below the one of presets and instruments and does not import it.
        instrument = self._bank.instruments.record_type
        return _distinct(_search(self._bank, "InstrumentBySample", self, 400, instrument))

    @property
    def presets(self) -> List[Preset]:
        """The presets that play this sample through an instrument, each once."""
        preset = self._bank.presets.record_type
        return _distinct(_search(self._bank, "PresetBySample", self, 250, preset))

    @property
    def splits_using(self) -> List[Split]:
        """Every split that plays this sample, instrument by instrument."""
        return [z for i in self.instruments for z in i.splits if z.target == self]

    def __repr__(self) -> str:
        return f"<Sample {self.name!r} {self.length} points at {self.rate} Hz>"
