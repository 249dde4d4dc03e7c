"""The bank: opening and making one, its record lists, saving, importing and exporting."""

import ctypes
import os
from collections import namedtuple
from collections.abc import Mapping

from . import _sndfile
from ._engine import _SF_ERR_FORMAT, _c, _call, _name_bytes, _path, _u16, _walk
from ._errors import TarvoError, error_for
from ._filenames import _name_from_path, _pair_name, _safe_file_name
from ._files import _is_stream, _private_dir, _sync_file, _write_to_stream
from ._info import Info
from ._presets import Instrument, Preset
from ._samples import Sample
from ._tool import unpack

SAVE_VERSIONS = {"2.00": 0x20000, "2.01": 0x20001, "2.04": 0x20004}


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
        _write_to_stream(path, "tarvo-save-", "bank.sf2",
                         lambda temp: _call("sfSaveToTempFile", self._b(), _path(temp), 0, code))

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
