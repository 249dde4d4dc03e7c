"""libsndfile through ctypes: the conversion of an audio file the engine does not read (WAV of
another format, AIFF, FLAC, ...) to a PCM WAV file it does read, as `tarvo import` converts.

The library is loaded on first use, so the binding works without it for plain PCM WAV files."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
from typing import List, Optional

from ._types import PathArg

SFM_READ, SFM_WRITE = 0x10, 0x20
SF_FORMAT_WAV = 0x010000
SF_FORMAT_PCM_16, SF_FORMAT_PCM_24 = 0x0002, 0x0003
SF_FORMAT_SUBMASK, SF_FORMAT_TYPEMASK = 0x0000FFFF, 0x0FFF0000
SFC_GET_FORMAT_INFO = 0x1028
SFC_SET_CLIPPING = 0x10C0
SFC_GET_INSTRUMENT, SFC_SET_INSTRUMENT = 0x10D0, 0x10D1
SF_TRUE = 1

# Subtypes that hold no more than 16 bits of resolution (8 and 16-bit PCM, the companded and
# ADPCM codings); everything else (24 and 32-bit PCM, floating point) is written as 24-bit PCM.
SIXTEEN_BIT_SUBTYPES = frozenset({
    0x0001, 0x0005, 0x0002,  # PCM_S8, PCM_U8, PCM_16
    0x0010, 0x0011, 0x0012, 0x0013,  # ULAW, ALAW, IMA_ADPCM, MS_ADPCM
    0x0020, 0x0021,  # GSM610, VOX_ADPCM
    0x0030, 0x0031, 0x0032,  # G721_32, G723_24, G723_40
    0x0040, 0x0041,  # DWVW_12, DWVW_16
    0x0050, 0x0051,  # DPCM_8, DPCM_16
})

BLOCK_FRAMES = 65536


class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int),
                ("channels", ctypes.c_int), ("format", ctypes.c_int),
                ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


class SfLoop(ctypes.Structure):
    _fields_ = [("mode", ctypes.c_int), ("start", ctypes.c_uint32), ("end", ctypes.c_uint32),
                ("count", ctypes.c_uint32)]


class SfInstrument(ctypes.Structure):
    """What libsndfile reads from a file's sampler or instrument chunk (unity note, loops)."""

    _fields_ = [("gain", ctypes.c_int), ("basenote", ctypes.c_byte), ("detune", ctypes.c_byte),
                ("velocity_lo", ctypes.c_byte), ("velocity_hi", ctypes.c_byte),
                ("key_lo", ctypes.c_byte), ("key_hi", ctypes.c_byte),
                ("loop_count", ctypes.c_int), ("loops", SfLoop * 16)]


class SfFormatInfo(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("name", ctypes.c_char_p),
                ("extension", ctypes.c_char_p)]


_lib: Optional[ctypes.CDLL] = None


def _names() -> List[str]:
    found = ctypes.util.find_library("sndfile")
    names = [found] if found else []
    if os.name == "nt":
        names += ["libsndfile-1.dll", "sndfile.dll"]
    else:
        names += ["libsndfile.so.1"]
    return names


def library() -> ctypes.CDLL:
    """libsndfile, loaded once; OSError saying what is missing when it is not installed."""
    global _lib
    if _lib is not None:
        return _lib
    tried = []
    for name in _names():
        try:
            lib = ctypes.CDLL(name)
            break
        except OSError as e:
            tried.append(f"{name}: {e}")
    else:
        raise OSError("libsndfile (libsndfile.so.1) is not installed; it is needed to import audio "
                      "files other than plain PCM WAV (Debian: apt-get install libsndfile1). "
                      "Tried: " + "; ".join(tried))
    p = ctypes.c_void_p
    for fn, res, args in (
            ("sf_open", p, (ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo))),
            ("sf_close", ctypes.c_int, (p,)),
            ("sf_command", ctypes.c_int, (p, ctypes.c_int, p, ctypes.c_int)),
            ("sf_readf_double", ctypes.c_int64, (p, ctypes.POINTER(ctypes.c_double), ctypes.c_int64)),
            ("sf_writef_double", ctypes.c_int64, (p, ctypes.POINTER(ctypes.c_double), ctypes.c_int64)),
            ("sf_error", ctypes.c_int, (p,)),
            ("sf_strerror", ctypes.c_char_p, (p,))):
        f = getattr(lib, fn)
        f.restype, f.argtypes = res, args
    _lib = lib
    return lib


def _format_name(lib: ctypes.CDLL, code: int) -> str:
    """libsndfile's name of a major format or a subtype ("WAV (Microsoft)", "32 bit float")."""
    info = SfFormatInfo(code)
    if lib.sf_command(None, SFC_GET_FORMAT_INFO, ctypes.byref(info), ctypes.sizeof(info)) != 0 \
            or not info.name:
        return f"format 0x{code:06X}"
    return str(info.name.decode("utf-8", "replace"))


def _strerror(lib: ctypes.CDLL, handle: Optional[int]) -> str:
    return (lib.sf_strerror(handle) or b"").decode("utf-8", "replace")


class ConversionError(Exception):
    """A conversion that cannot be done: `kind` "channels", "read" or "write", and the reason."""

    def __init__(self, kind: str, text: str) -> None:
        super().__init__(text)
        self.kind = kind


def convert_to_pcm(source: PathArg, target: PathArg) -> Optional[str]:
    """Converts the audio file `source` to a PCM WAV file `target` of 16 bits (24 for deeper and
    floating-point data; floating point past full scale is clipped), keeping the loop and unity
    note libsndfile reads from it. Returns what was converted ("AIFF (Apple/SGI), Signed 16 bit
    PCM to 16-bit PCM WAV"), or None when libsndfile cannot read `source`. ConversionError for a
    file of more than two channels or a failed read or write."""
    lib = library()
    info = SfInfo()
    src = lib.sf_open(os.fsencode(source), SFM_READ, ctypes.byref(info))
    if not src:
        return None
    dst = None
    try:
        if info.channels > 2:
            raise ConversionError("channels", f"it has {info.channels} channels; a sample is mono "
                                  "or a stereo pair")
        subtype = info.format & SF_FORMAT_SUBMASK
        sixteen = subtype in SIXTEEN_BIT_SUBTYPES
        out_info = SfInfo(0, info.samplerate, info.channels,
                          SF_FORMAT_WAV | (SF_FORMAT_PCM_16 if sixteen else SF_FORMAT_PCM_24))
        dst = lib.sf_open(os.fsencode(target), SFM_WRITE, ctypes.byref(out_info))
        if not dst:
            raise ConversionError("write", "cannot write the conversion: " + _strerror(lib, None))
        lib.sf_command(dst, SFC_SET_CLIPPING, None, SF_TRUE)
        inst = SfInstrument()
        if lib.sf_command(src, SFC_GET_INSTRUMENT, ctypes.byref(inst), ctypes.sizeof(inst)) == SF_TRUE:
            lib.sf_command(dst, SFC_SET_INSTRUMENT, ctypes.byref(inst), ctypes.sizeof(inst))
        frames = (ctypes.c_double * (BLOCK_FRAMES * info.channels))()
        while True:
            n = lib.sf_readf_double(src, frames, BLOCK_FRAMES)
            if n <= 0:
                break
            if lib.sf_writef_double(dst, frames, n) != n:
                raise ConversionError("write", "cannot write the conversion: " + _strerror(lib, dst))
        if lib.sf_error(src) != 0:
            raise ConversionError("read", "cannot read it: " + _strerror(lib, src))
        return (f"{_format_name(lib, info.format & SF_FORMAT_TYPEMASK)}, "
                f"{_format_name(lib, subtype)} to {16 if sixteen else 24}-bit PCM WAV")
    finally:
        if dst:
            lib.sf_close(dst)
        lib.sf_close(src)
