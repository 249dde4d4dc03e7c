"""Other formats of a bank: SoundFont 3 (each sample one Ogg Vorbis stream, as MuseScore ships
its banks and FluidSynth reads them) to SoundFont 2 and back, through tarvokit."""

from __future__ import annotations

import ctypes
import os
import tempfile
from typing import Callable, Optional, Union

from . import _kit
from ._errors import TarvoError

Progress = Callable[[int, int], None]
PathArg = Union[str, "os.PathLike[str]"]


def _path(value: PathArg, what: str) -> str:
    path = os.fspath(value)
    if "\0" in path:
        raise ValueError(f"{what} holds a zero byte: {path!r}")
    return path


def soundfont_version(path: PathArg) -> "tuple[int, int]":
    """The SoundFont version a bank file states (its ifil item): (2, 1) for a 2.01 bank, (3, 1)
    for a SoundFont 3 bank. Raises TarvoError (TK_ERR_FILE, TK_ERR_FORMAT) for a file that
    cannot be read or is no SoundFont bank."""
    major, minor = ctypes.c_uint16(), ctypes.c_uint16()
    _call("tkSoundFontVersion", "soundfont_version", _path(path, "path").encode(),
          ctypes.byref(major), ctypes.byref(minor))
    return major.value, minor.value


def convert(source: PathArg, target: PathArg, quality: Optional[float] = None,
            progress: Optional[Progress] = None) -> str:
    """Converts the bank `source` to `target`, in the format target's extension names: ".sf2"
    for SoundFont 2 (from a SoundFont 3 bank: every stream decoded as FluidSynth decodes it),
    ".sf3" for SoundFont 3 (from a SoundFont 2 bank: every RAM sample encoded as Ogg Vorbis at
    `quality`, oggenc's -q scale from 0 to 10, by default 2.8), as `tarvo convert` does. Every
    other part of the bank is copied as it stands. `progress(done, total)` is called after each
    sample. The file is written beside `target` and put in place when complete, so a failed
    conversion leaves an existing target as it was. Returns the path written.

    Raises ValueError for an extension other than .sf2 and .sf3, a quality outside 0 to 10 or a
    conversion that would not change the format, and TarvoError (.code, .name: TK_ERR_FORMAT
    for a malformed bank, with the sample named; TK_ERR_FILE) when it fails."""
    src, dst = _path(source, "source"), _path(target, "target")
    to = os.path.splitext(dst)[1].lower()
    if to not in (".sf2", ".sf3"):
        raise ValueError(f"the format of {dst} is told by its extension: .sf2 or .sf3")
    major = soundfont_version(src)[0]
    if (to == ".sf3") == (major == 3):
        raise ValueError(f"{src} is a SoundFont {major} bank already")
    if quality is not None and (to != ".sf3" or not 0 <= quality <= 10):
        raise ValueError("quality is a number from 0 to 10, for a SoundFont 3 target")
    callback = _kit.PROGRESS_FN(lambda _context, done, total: progress(done, total)
                                if progress else None)
    options = _kit.ConvertOptions(ctypes.sizeof(_kit.ConvertOptions),
                                  2.8 if quality is None else float(quality), 0, callback, None)
    fd, temp = tempfile.mkstemp(prefix="." + os.path.basename(dst) + ".",
                                dir=os.path.dirname(os.path.abspath(dst)))
    os.close(fd)
    try:
        _call("tkSf2ToSf3" if to == ".sf3" else "tkSf3ToSf2", "convert", src.encode(),
              temp.encode(), ctypes.byref(options), message=True)
        os.replace(temp, dst)
    finally:
        if os.path.exists(temp):
            os.remove(temp)
    return dst


def _call(name: str, operation: str, *args: object, message: bool = False) -> None:
    text = ctypes.c_void_p()
    code = getattr(_kit.kit, name)(*args, ctypes.byref(text))
    try:
        detail = ctypes.string_at(text.value).decode("utf-8", "replace") if text.value else None
    finally:
        _kit.kit.tkFree(text)
    if code != 0:
        error = TarvoError(code, operation, detail)
        kit_name = _kit.kit.tkCodeName(code)
        if kit_name:
            error.name = kit_name.decode()
        raise error
