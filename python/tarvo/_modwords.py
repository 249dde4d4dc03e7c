"""Modulator fields in the short words `tarvo mods` prints and `tarvo set-mod` reads, and the
longer descriptions of `tarvo show` and `tarvo diff`: tarvokit's (tkModFieldToWords,
tkModFieldFromWords, tkModFieldDescribe; include/tarvo/kit_modwords.h lists the words)."""

from __future__ import annotations

import ctypes
from typing import Optional, Tuple

from . import _kit

SOURCE, DEST, TRANSFORM = 0, 1, 2


def _words(field: int, value: int) -> str:
    out = ctypes.create_string_buffer(_kit.MOD_TEXT_SIZE)
    _kit.call("tkModFieldToWords", field, value, out)
    return out.value.decode()


def _describe(field: int, value: int) -> str:
    out = ctypes.create_string_buffer(_kit.MOD_TEXT_SIZE)
    _kit.call("tkModFieldDescribe", field, value, out)
    return out.value.decode()


def _parse(field: int, t: str) -> Optional[int]:
    if "\0" in t:
        return None
    out = ctypes.c_uint16()
    code = _kit.kit.tkModFieldFromWords(field, t.encode("utf-8"), ctypes.byref(out))
    if code == _kit.ERR_SYNTAX:
        return None
    if code != 0:
        raise _kit.KitError(code, "tkModFieldFromWords")
    return out.value


def source_words(src: int) -> str:
    return _words(SOURCE, src)


def dest_words(dest: int) -> str:
    return _words(DEST, dest)


def transform_words(trans: int) -> str:
    return _words(TRANSFORM, trans)


def parse_source(t: str) -> Optional[int]:
    return _parse(SOURCE, t)


def parse_dest(t: str) -> Optional[int]:
    return _parse(DEST, t)


def parse_transform(t: str) -> Optional[int]:
    return _parse(TRANSFORM, t)


def describe_source(src: int) -> str:
    return _describe(SOURCE, src)


def describe_dest(dest: int) -> str:
    return _describe(DEST, dest)


def describe_transform(trans: int) -> str:
    return _describe(TRANSFORM, trans)


def pair_offsets() -> Tuple[str, ...]:
    """The sample offsets of the paired view, by number: start, end, loopstart, loopend."""
    return tuple(_kit.kit.tkModPairOffsetWord(pair).decode() for pair in range(4))
