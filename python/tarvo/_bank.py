"""The bank: opening and making one, its record lists, saving, importing and exporting."""

from __future__ import annotations

import ctypes
import os
from typing import (IO, Any, Generic, Iterable, Iterator, List, NamedTuple, Optional, Set,
                    Tuple, Type, TypeVar, Union, cast, overload)

from . import _select, _sndfile
from ._engine import _SF_ERR_FORMAT, _c, _call, _name_bytes, _path, _u16, _walk
from ._errors import BankClosed, NotFound, TarvoError, error_for
from ._filenames import _name_from_path, _pair_name, _safe_file_name
from ._files import _is_stream, _private_dir, _sync_file, _write_to_stream
from ._info import Info
from ._presets import Instrument, Preset, _preset_args
from ._records import _Record
from ._samples import Sample
from ._tool import unpack
from ._types import PathArg, Progress
from ._zones import Layer, Split

R = TypeVar("R", bound=_Record)


class Exported(NamedTuple):
    """A WAV file Bank.export_all() wrote: its path and the sample or pair in it."""

    path: str
    samples: Tuple[Sample, ...]


SAVE_VERSIONS = {"2.00": 0x20000, "2.01": 0x20001, "2.04": 0x20004}


class _Records(Generic[R]):
    """A bank's presets, instruments or samples in bank order. Iterate, count with len(), slice
    (a list), test with `in`, or pick one as the tool names it:

        bank.presets["0:25"], bank.presets[0, 25]   # bank and preset number
        bank.instruments["Piano"]                   # a name
        bank.samples["#12"]                         # the twelfth in bank order
        bank.samples["Kick#2"]                      # the second one named "Kick"
        bank.samples[0], bank.samples[-1]           # positions from 0, as in a list

    A selection that names no record raises NotFound (a KeyError and a TarvoError, with the
    engine's code for a missing record) that says what was asked for."""

    def __init__(self, bank: Bank, cls: Type[R], noun: str, kind: str, empty_code: int) -> None:
        self._bank, self._cls, self._noun, self._empty = bank, cls, noun, empty_code
        self._kind = kind

    @property
    def record_type(self) -> Type[R]:
        """The class of the records (Preset, Instrument or Sample)."""
        return self._cls

    def __iter__(self) -> Iterator[R]:
        return iter(self._list())

    def _list(self) -> List[R]:
        b = self._bank._b()
        return _walk(f"sf{self._noun}GetFirst", (f"sf{self._noun}GetNext", None), (b,),
                     lambda out: self._cls(self._bank, out.value), empty_codes=(self._empty,))

    def __len__(self) -> int:
        return _u16(f"sf{self._noun}Count", self._bank._b())

    @overload
    def __getitem__(self, key: slice) -> List[R]: ...

    @overload
    def __getitem__(self, key: Union[int, str, Tuple[int, int]]) -> R: ...

    def __getitem__(self, key: Union[slice, int, str, Tuple[int, int]]) -> Union[R, List[R]]:
        if isinstance(key, slice):
            return self._list()[key]
        if isinstance(key, bool):
            raise TypeError("a record is chosen by a position, a name or a number, not a bool")
        if isinstance(key, int):
            records = self._list()
            if -len(records) <= key < len(records):
                return records[key]
            raise IndexError(f"{self._kind} position {key} is out of range: the bank has "
                             f"{len(records)}")
        if isinstance(key, tuple):
            if self._noun != "Preset" or len(key) != 2:
                raise TypeError(f"{self._kind}s are not chosen by {key!r}")
            return self._by_number(int(key[0]), int(key[1]), repr(key))
        if not isinstance(key, str):
            raise TypeError(f"a {self._kind} is chosen by a name, \"#N\", a position"
                            + (", \"B:P\" or (bank, preset)" if self._noun == "Preset" else "")
                            + f", not {type(key).__name__}")
        return self._by_text(key)

    def _by_number(self, bank_number: int, preset_number: int, asked: str) -> R:
        out = ctypes.c_void_p()
        code = _c.sfPresetGet(self._bank._b(), bank_number, preset_number, ctypes.byref(out))
        if code == 0:
            return self._cls(self._bank, out.value)
        if code == self._empty:
            raise NotFound(code, None,
                           f"no preset {bank_number:03d}:{preset_number:03d} ({asked}) in "
                           f"{self._bank._where()}")
        raise error_for(code, "sfPresetGet")

    def _by_text(self, text: str) -> R:
        if self._noun == "Preset":
            number = _select.preset_number(text)
            if number is not None:
                return self._by_number(number[0], number[1], repr(text))
            if _select.looks_numeric(text):
                raise NotFound(self._empty, None,
                               f"{text!r} names no preset of {self._bank._where()}: a preset "
                               "is named BANK:PRESET, two numbers from 0 to 65535 (e.g. \"0:25\")")
        else:
            found = self._by_name(text)
            if found is not None:
                return found
        record, why = _select.select_named(self._list(), _record_name, text, self._kind)
        if record is None:
            raise NotFound(self._empty, None, f"{why} in {self._bank._where()}")
        return record

    def _by_name(self, text: str) -> Optional[R]:
        """The engine's own look-up by name (instruments and samples), None when it has none."""
        try:
            field = _name_bytes(text)
        except ValueError:
            return None
        out = ctypes.c_void_p()
        code = getattr(_c, f"sf{self._noun}Get")(self._bank._b(), field, ctypes.byref(out))
        if code == 0:
            return self._cls(self._bank, out.value)
        if code != self._empty:
            raise error_for(code, f"sf{self._noun}Get")
        return None

    def get(self, key: Union[int, str, Tuple[int, int]],
            default: Optional[R] = None) -> Optional[R]:
        """The record `key` chooses (as [] chooses it), or `default` when there is none."""
        try:
            return self[key]
        except (KeyError, IndexError):
            return default

    def __contains__(self, key: object) -> bool:
        """True for a record of this bank of this kind, or a selection that names one."""
        if isinstance(key, _Record):
            return isinstance(key, self._cls) and key._bank is self._bank and \
                any(r == key for r in self._list())
        try:
            self[key]  # type: ignore[call-overload]
        except (KeyError, IndexError, TypeError):
            return False
        return True

    def __repr__(self) -> str:
        return f"[{', '.join(repr(r) for r in self)}]"


def _record_name(record: Any) -> str:
    return str(record.name)


class Bank:
    """A bank held by the engine: its INFO items (info), presets, instruments and samples,
    saving, imports and exports. Use it as a context manager, or call close(); a closed bank
    and its records raise TarvoError (SF_ERR_FAILED). Calls raise TarvoError (.code, .name)
    for the engine's refusals."""

    def __init__(self, handle: Optional[int], path: Optional[str] = None) -> None:
        self._handle = handle
        # Handles of records deleted through this binding (the engine takes a deleted record's
        # handle without a word): their views raise TarvoError.
        self._deleted: Set[Optional[int]] = set()
        #: The file the bank is bound to (its source, or where it was saved); None for a new
        #: bank.
        self.path = path
        self.info = Info(self)
        self.presets: _Records[Preset] = _Records(self, Preset, "Preset", "preset", 250)
        self.instruments: _Records[Instrument] = _Records(self, Instrument, "Instr",
                                                          "instrument", 400)
        self.samples: _Records[Sample] = _Records(self, Sample, "Smpl", "sample", 600)
        self._duplicate_check = False

    def _b(self) -> int:
        if self._handle is None:
            raise BankClosed(self._where())
        return self._handle

    def _where(self) -> str:
        """The bank as messages name it: its path, or "the new bank"."""
        return os.fsdecode(self.path) if self.path else "the new bank"

    @property
    def closed(self) -> bool:
        """True once close() released the bank."""
        return self._handle is None

    def close(self) -> None:
        """Releases the bank and everything in it; its records are dead afterwards (using them
        raises TarvoError). Closing a closed bank does nothing."""
        if self._handle is not None:
            handle, self._handle = self._handle, None
            _call("sfRelease", handle)

    def close_file(self) -> None:
        """Closes the bank's source file; the engine opens it again when it needs its data."""
        _call("sfClose", self._b())

    def change_source(self, path: PathArg) -> None:
        """Makes the bank reach its source file (where its sample data is read from) by `path`
        from now on, e.g. after the file was moved; call close_file() first (SF_ERR_FAILED while
        the file is open). The path is not checked here: a file that is not the source shows
        when data is next read."""
        _call("sfChangeIntSrcFile", self._b(), _path(path))
        self.path = os.fsdecode(path)

    def __enter__(self) -> Bank:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    @property
    def version(self) -> Tuple[int, int]:
        """The bank's SoundFont version (ifil) as (major, minor), e.g. (2, 1)."""
        return cast(Tuple[int, int], self.info["ifil"])

    def sample_memory(self, bits: int = 16) -> int:
        """The bytes the bank's sample data takes in a device at `bits` (16 or 24) per point."""
        out = ctypes.c_uint32()
        _call("sfGetSFBankSize", self._b(), bits, ctypes.byref(out))
        return out.value

    def save(self, path: Union[PathArg, IO[bytes]], version: Optional[str] = None,
             backup: bool = True) -> None:
        """Writes the bank to `path` and binds it to the written file. Over the bank's own file
        the old one is kept as .bak unless backup is False. version: "2.00", "2.01" or "2.04";
        by default 2.04 for a bank with 24-bit samples or of version 2.04, else 2.01.

        `path` may be a binary stream (an object with write(), such as sys.stdout.buffer or
        io.BytesIO) in place of a path: the bank is written to it as save_copy() writes it, and
        stays bound to its source, since a stream is no file to read sample data from."""
        if _is_stream(path):
            self.save_copy(path, version)
            return
        target = cast(PathArg, path)
        _call("sfSaveAsToOrg", self._b(), _path(target), 1 if backup else 0,
              self._save_version(version))
        self.path = os.fsdecode(target)

    def save_copy(self, path: Union[PathArg, IO[bytes]], version: Optional[str] = None) -> None:
        """Writes a copy to `path` (a path, or a binary stream: the bytes written to it are those
        a save to a file writes); the bank stays bound to its source. Raises TarvoError:
        SF_ERR_CREATE (5), SF_ERR_WRITE (4), SF_ERR_OPEN (3); ValueError for a version not in
        SAVE_VERSIONS."""
        code = self._save_version(version)
        if not _is_stream(path):
            _call("sfSaveToTempFile", self._b(), _path(cast(PathArg, path)), 0, code)
            return
        _write_to_stream(cast(IO[bytes], path), "tarvo-save-", "bank.sf2",
                         lambda temp: _call("sfSaveToTempFile", self._b(), _path(temp), 0, code))

    def unpack(self, directory: PathArg, wav: bool = False) -> List[str]:
        """Writes this bank, with its edits, as the tree tarvo.unpack() writes: the bank is
        saved (as save_copy() saves it, in the version save() chooses) to a private temporary
        directory and that file unpacked; the bank stays bound to its source. Returns the paths
        written, as tarvo.unpack() does."""
        with _private_dir("tarvo-unpack-") as work:
            temp = os.path.join(work, "bank.sf2")
            self.save_copy(temp)
            return unpack(temp, directory, wav=wav)

    def _save_version(self, version: Optional[str]) -> int:
        if version is None:
            wide = self.version >= (2, 4) or any(s.bits == 24 for s in self.samples)
            return SAVE_VERSIONS["2.04" if wide else "2.01"]
        try:
            return SAVE_VERSIONS[str(version)]
        except KeyError:
            raise ValueError(f"version {version!r} is not one of {', '.join(SAVE_VERSIONS)}") from None

    @overload
    def new_preset(self, bank_number: int, preset_number: int, name: str, *,
                   instrument: Union[Instrument, str, None] = None) -> Preset: ...

    @overload
    def new_preset(self, number: Union[str, Tuple[int, int]], name: str, *,
                   instrument: Union[Instrument, str, None] = None) -> Preset: ...

    def new_preset(self, *args: Any, instrument: Union[Instrument, str, None] = None,
                   **keywords: Any) -> Preset:
        """Makes a preset, as `tarvo new-preset BANK B:P NAME --instrument I` does:

            bank.new_preset(1, 10, "Bell", instrument="Bell")
            bank.new_preset("1:10", "Bell")        # or (1, 10), "Bell"

        `instrument` (an Instrument or a selection of bank.instruments) gives the preset a
        first layer playing it. The order of the first release, new_preset(name, bank, preset,
        instrument=None), still works for this release with a DeprecationWarning.
        Raises TarvoError (.code, .name): SF_ERR_PRESET_ID_USED (253) for numbers in use,
        SF_ERR_PRESET_NAME_USED (252), SF_ERR_PRESET_ID_RANGE (254); ValueError for a name of
        more than 20 bytes."""
        number, name, old_instrument = _preset_args("new_preset", args, keywords)
        if old_instrument is not None:
            instrument = old_instrument
        target = self._instrument(instrument)
        out = ctypes.c_void_p()
        _call("sfPresetNew", self._b(), _name_bytes(name), number[0], number[1],
              target._h_in(self) if target is not None else None, ctypes.byref(out))
        return Preset(self, out.value)

    def _instrument(self, which: Union[Instrument, str, None]) -> Optional[Instrument]:
        return self.instruments[which] if isinstance(which, str) else which

    def _sample(self, which: Union[Sample, str, None]) -> Optional[Sample]:
        return self.samples[which] if isinstance(which, str) else which

    def new_instrument(self, name: str, sample: Union[Sample, str, None] = None) -> Instrument:
        """Makes an instrument named `name`, as `tarvo new-instrument BANK NAME --sample S`
        does; `sample` (a Sample or a selection of bank.samples) gives it a first split playing
        it. Raises TarvoError: SF_ERR_INSTR_NAME_USED (402) for a name in use; ValueError for a
        name of more than 20 bytes."""
        target = self._sample(sample)
        out = ctypes.c_void_p()
        _call("sfInstrNew", self._b(), _name_bytes(name),
              target._h_in(self) if target is not None else None, ctypes.byref(out))
        return Instrument(self, out.value)

    def new_rom_sample(self, name: str, start: int, loop_start: int, loop_end: int,
                       end: int) -> Sample:
        """Adds a header for a sample in the device's ROM (no data in the bank) at the given
        ROM positions. Raises TarvoError: SF_ERR_SMPL_POINTS (608) for points that do not
        rise, SF_ERR_SMPL_SAME (603) when a ROM sample starts there already."""
        out = ctypes.c_void_p()
        _call("sfSmplNewROM", self._b(), _name_bytes(name), start, loop_start, loop_end, end,
              ctypes.byref(out))
        return Sample(self, out.value)

    @property
    def bank_numbers(self) -> List[int]:
        """The bank numbers the presets use, sorted."""
        return sorted({p.bank_number for p in self.presets})

    # ---- samples in, records between banks ----

    def import_wav(self, path: PathArg, name: Optional[str] = None) -> Sample:
        """Adds the PCM WAV file at `path` (8, 16 or 24 bits, mono or stereo) as a new sample
        named `name` (by default the file's name without directory and extension, cut to 20
        bytes); a taken name gets a copy number. A stereo file gives a linked pair base(L) and
        base(R). Returns the new sample (the left one of a pair). Raises TarvoError:
        SF_ERR_FORMAT (4096) for a file that is no PCM WAV file the engine reads, SF_ERR_OPEN
        (3), SF_ERR_READ (2)."""
        field = _name_bytes(_name_from_path(path) if name is None else name)
        out = ctypes.c_void_p()
        _call("sfImportSmplWave", _path(path), self._b(), field, ctypes.byref(out))
        return Sample(self, out.value)

    @overload
    def import_audio(self, path: PathArg, name: Optional[str] = None, *,
                     progress: Optional[Progress] = None) -> Sample: ...

    @overload
    def import_audio(self, path: Union[List[PathArg], Tuple[PathArg, ...]], name: None = None, *,
                     progress: Optional[Progress] = None) -> List[Sample]: ...

    def import_audio(self, path: Union[PathArg, List[PathArg], Tuple[PathArg, ...]],
                     name: Optional[str] = None,
                     *, progress: Optional[Progress] = None) -> Union[Sample, List[Sample]]:
        """Adds the audio file at `path` as a new sample named `name` (by default the file's
        name without its extension), as `tarvo import` does: a plain PCM WAV file goes to the
        engine as it is (see import_wav); any other file libsndfile reads (WAV of another format
        such as floating point or WAVE_FORMAT_EXTENSIBLE, AIFF, FLAC, ...) is first converted
        to a PCM WAV file of 16 bits, or 24 for deeper and floating-point data, in a private
        temporary directory, keeping the loop and unity note libsndfile reads from it. Returns
        the new sample (the left one of a pair).

        `path` may be a list of paths (each named after its file): the samples are added in
        order and returned as a list; `progress(done, total)`, when given, is called after each
        file. A failure stops there, the samples added before it staying in the bank.

        Raises TarvoError: SF_ERR_FORMAT (4096) for a file of more than two channels or one
        neither the engine nor libsndfile reads, SF_ERR_READ (2), SF_ERR_SMPL_NAME_USED (606)
        when no copy name can be formed; OSError when a conversion is needed and libsndfile is
        not installed."""
        if isinstance(path, (list, tuple)):
            if name is not None:
                raise TypeError("import_audio of several files names each after its file")
            added: List[Sample] = []
            for one in path:
                added.append(self._import_audio_one(one))
                if progress is not None:
                    progress(len(added), len(path))
            return added
        sample = self._import_audio_one(path, name)
        if progress is not None:
            progress(1, 1)
        return sample

    def _import_audio_one(self, path: PathArg, name: Optional[str] = None) -> Sample:
        """One file of import_audio: to the engine as it is, converted when the engine refuses
        it as no PCM WAV file."""
        field = _name_bytes(_name_from_path(path) if name is None else name)
        out = ctypes.c_void_p()
        code = _c.sfImportSmplWave(_path(path), self._b(), field, ctypes.byref(out))
        if code == _SF_ERR_FORMAT:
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
            raise error_for(code, "sfImportSmplWave")
        return Sample(self, out.value)

    def export_all(self, directory: PathArg, progress: Optional[Progress] = None) -> List[Exported]:
        """Writes every sample to `directory` (made when missing) as `tarvo export --all` does:
        a stereo pair (halves that link each other) as one two-channel file named after the
        halves' common name ("Piano(L)" and "Piano(R)" give "Piano.wav"), any other sample as a
        mono file; file names are the sample names with '/', '\\', control bytes and ':*?"<>|'
        turned into '_' (names that come out alike get " (2)", " (3)", ...). ROM samples have no
        data in the bank and are left out. Each file is written in a private directory inside
        `directory` and put in place when complete; existing files of those names are replaced.
        Returns an Exported(path, samples) per file, samples the one sample or the pair (left
        first), in bank order. `progress(done, total)`, when given, is called after each file
        is in place, with the number of files written and to write."""
        target = _path(directory)
        if os.path.exists(target):
            if not os.path.isdir(target):
                raise NotADirectoryError(f"{os.fsdecode(target)} exists and is not a directory")
        else:
            os.mkdir(target)
        jobs: List[Tuple[Sample, bool, bytes, Tuple[Sample, ...]]] = []
        done: Set[Sample] = set()
        taken: Set[bytes] = set()
        for sample in self.samples:
            if sample in done or sample.is_rom:
                continue
            partner = sample._stereo_partner()
            name = sample._raw_name()
            pair: Tuple[Sample, ...] = (sample,)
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
        written: List[Exported] = []
        with _private_dir(".tarvo-export-", target) as work:
            for i, (sample, stereo, path, records) in enumerate(jobs):
                temp = os.path.join(os.fsencode(work), b"%d.wav" % i)
                _call("sfSPSmplExport2Wave" if stereo else "sfSmplExport2Wave", self._b(),
                      sample._h(), temp)
                _sync_file(temp)
                os.replace(temp, path)
                written.append(Exported(os.fsdecode(path), records))
                if progress is not None:
                    progress(len(written), len(jobs))
        _sync_file(target)
        return written

    @property
    def duplicate_check(self) -> bool:
        """While True, imports into this bank reuse (instruments, presets) or refuse (samples,
        SF_ERR 609) a sample the bank holds already with the same header and data."""
        return self._duplicate_check

    @duplicate_check.setter
    def duplicate_check(self, on: bool) -> None:
        _call("sfCheckDuplicateSmpl", self._b(), 1 if on else 0)
        self._duplicate_check = bool(on)

    def import_sample(self, sample: Sample, name: Optional[str] = None,
                      pair: bool = False) -> Sample:
        """Copies `sample` (of this or another open bank) into this bank under `name` (by
        default its own). With pair a left or right sample comes with its partner as a new
        linked pair (named from the left sample; `name` is not used). Returns the new sample
        (the left one of a pair)."""
        out = ctypes.c_void_p()
        _call("sfSPImportSmplSF2" if pair else "sfImportSmplSF2", sample._bank._b(), sample._h(),
              self._b(), _name_bytes(sample.name if name is None else name), ctypes.byref(out))
        return Sample(self, out.value)

    def import_instrument(self, instrument: Instrument, name: Optional[str] = None,
                          pair: bool = False) -> Instrument:
        """Copies `instrument` (of this or another open bank) into this bank with its splits and
        the samples they use, under `name` (by default its own); with pair, stereo samples come
        as whole pairs."""
        out = ctypes.c_void_p()
        _call("sfSPImportInstr" if pair else "sfImportInstr", instrument._bank._b(),
              instrument._h(), self._b(),
              _name_bytes(instrument.name if name is None else name), ctypes.byref(out))
        return Instrument(self, out.value)

    def import_preset(self, preset: Preset, number: Union[str, Tuple[int, int], None] = None,
                      name: Optional[str] = None, pair: bool = False) -> Preset:
        """Copies `preset` (of this or another open bank) into this bank with its layers, the
        instruments they use and their samples, as preset `number` ((bank, preset); by default
        its own numbers; "B:P" too) named `name` (by default its own). Raises TarvoError:
        SF_ERR_PRESET_ID_USED (253) when the numbers are taken."""
        if isinstance(number, str):
            parsed = _select.preset_number(number)
            if parsed is None:
                raise ValueError(f"{number!r} is not a preset number: write BANK:PRESET")
            number = parsed
        bank_number, preset_number = preset.number if number is None else number
        out = ctypes.c_void_p()
        _call("sfSPImportPreset" if pair else "sfImportPreset", preset._bank._b(), preset._h(),
              self._b(), bank_number, preset_number,
              _name_bytes(preset.name if name is None else name), ctypes.byref(out))
        return Preset(self, out.value)

    def preset_part(self, preset: Preset) -> Bank:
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

    def prune(self) -> List[Tuple[str, str]]:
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

    def download(self, zones: Iterable[Union[Layer, Split]]) -> None:
        """Loads a set of layers (in a dummy preset) or of splits (in a dummy instrument) into
        the bound device; a Preset, Instrument, Layer or Split has its own download()."""
        zones = list(zones)
        kind = type(zones[0])._kind if zones else "Layer"
        if any(type(z)._kind != kind for z in zones):
            raise ValueError("download takes layers or splits, not both")
        array = (ctypes.c_void_p * max(1, len(zones)))(*[z._h() for z in zones])
        _call("sfDrvLoadPresetZones" if kind == "Layer" else "sfDrvLoadInstrZones", self._b(),
              array, len(zones))

    def clear_device(self) -> None:
        """Frees this bank's samples held in the bound device and clears the device."""
        _call("sfDrvClearDRAM", self._b())

    def delete_bank_number(self, number: int) -> None:
        """Deletes every preset of bank `number` (TarvoError SF_ERR_BANK_EMPTY (800) when
        no preset has it)."""
        gone = [p for p in self.presets if p.bank_number == number]
        _call("sfBankDelete", self._b(), number)
        for preset in gone:
            preset._forget()

    def copy_bank_number(self, source: int, target: int) -> None:
        """Copies every preset of bank `source` to bank `target` (TarvoError
        SF_ERR_BANK_EMPTY (800), SF_ERR_PRESET_ID_USED (253))."""
        _call("sfBankCopy", self._b(), source, target)

    def __repr__(self) -> str:
        if self.closed:
            return "<Bank closed>"
        return f"<Bank {self.path or 'new'}: {len(self.presets)} presets>"




def open(path: PathArg, info_only: bool = False) -> Bank:
    """Opens and loads the SoundFont 2 bank at `path` (only its INFO list with info_only) and
    returns it; use it in a with block, or close() it. Raises TarvoError: SF_ERR_OPEN (3) for
    a file that cannot be opened, SF_ERR_FORMAT (4096) for one that is no SoundFont 2 bank,
    SF_ERR_NOMEM (11) when the engine holds too many banks."""
    handle = ctypes.c_void_p()
    _call("sfOpen", _path(path), ctypes.byref(handle))
    bank = Bank(handle.value, os.fsdecode(path))
    try:
        _call("sfLoadInfo" if info_only else "sfLoadFile", handle.value)
    except BaseException:
        bank.close()
        raise
    return bank


def new(name: Optional[str] = None, engine: Optional[str] = "EMU8000") -> Bank:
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
