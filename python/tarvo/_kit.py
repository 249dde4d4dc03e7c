"""The companion library tarvokit, loaded beside TARVO32: the C signatures of the calls the
binding makes (checked against include/tarvo/kit*.h by tests/test_kit_signatures.py), the
records that cross its interface, and the small helpers every call goes through."""

from __future__ import annotations

import ctypes
import os
from typing import Any, Callable, Dict, Optional, Tuple

from . import _finder
from ._engine import library_path

c_u8 = ctypes.c_uint8
c_u16 = ctypes.c_uint16
c_u32 = ctypes.c_uint32
c_i32 = ctypes.c_int32
P = ctypes.POINTER

LEVEL_PRESET = 0
LEVEL_INSTRUMENT = 1
GEN_COUNT = 61
GEN_NAME_SIZE = 32
GEN_TEXT_SIZE = 96
GEN_INSTRUMENT_ONLY = 1
UNIT_INDEX, UNIT_RANGE = 14, 15
AMOUNT_ANY_RANGE = 1
MOD_TEXT_SIZE = 96
READING_SECONDS, READING_HERTZ, READING_FACTOR, READING_RANGE = 1, 2, 4, 8

ERR_SYNTAX = 9002
ERR_RANGE = 9003
ERR_UNKNOWN_GEN = 9004
ERR_NOT_AN_AMOUNT = 9005


class GenInfo(ctypes.Structure):
    """TKGenInfo: a generator's table entry."""

    _fields_ = [("unit", c_u32), ("flags", c_u32), ("name", ctypes.c_char_p),
                ("unitName", ctypes.c_char_p)]


class GenReading(ctypes.Structure):
    """TKGenReading: one generator amount as a person reads it."""

    _fields_ = [("amount", c_i32), ("has", c_u32), ("seconds", ctypes.c_double),
                ("hertz", ctypes.c_double), ("factor", ctypes.c_double), ("lo", c_u8),
                ("hi", c_u8), ("unit", ctypes.c_char_p), ("text", ctypes.c_char * GEN_TEXT_SIZE)]


class Finding(ctypes.Structure):
    """TKFinding: one finding of a check."""

    _fields_ = [("kind", ctypes.c_char_p), ("severity", c_u32), ("record", ctypes.c_char_p),
                ("field", ctypes.c_char_p), ("text", ctypes.c_char_p)]


class DiffRow(ctypes.Structure):
    """TKDiffRow: one difference of a diff."""

    _fields_ = [("kind", ctypes.c_char_p), ("record", ctypes.c_char_p), ("zone", ctypes.c_char_p),
                ("field", ctypes.c_char_p), ("before", ctypes.c_char_p),
                ("after", ctypes.c_char_p), ("what", c_u32), ("has", c_u32), ("oper", c_u16),
                ("beforeAmount", c_u16), ("afterAmount", c_u16), ("modSrc", c_u16),
                ("modDest", c_u16), ("modAmtSrc", c_u16), ("modTrans", c_u16)]


DIFF_POINTS = 1
DIFF_GEN, DIFF_MOD = 1, 2
DIFF_HAS_BEFORE, DIFF_HAS_AFTER = 1, 2

_TEXT_OUT = P(ctypes.c_void_p)  # a char ** the caller frees with tkFree

# name: (result type, argument types). A result type of c_u32 is a TKErr.
SIGNATURES: Dict[str, Tuple[Any, Tuple[Any, ...]]] = {
    "tkFree": (None, (ctypes.c_void_p,)),
    "tkVersion": (ctypes.c_char_p, ()),
    "tkCodeName": (ctypes.c_char_p, (c_u32,)),
    "tkCodeText": (ctypes.c_char_p, (c_u32,)),
    "tkGenInfoGet": (c_u32, (c_u16, P(GenInfo))),
    "tkUnitName": (ctypes.c_char_p, (c_u32,)),
    "tkGenNameGet": (c_u32, (c_u16, ctypes.c_char_p)),
    "tkGenOperFromText": (c_u32, (ctypes.c_char_p, P(c_u16))),
    "tkGenRangeGet": (c_u32, (c_u16, c_u32, P(c_i32), P(c_i32))),
    "tkGenAmountToText": (c_u32, (c_u16, c_u16, c_u32, P(GenReading))),
    "tkGenAmountFromText": (c_u32, (c_u16, ctypes.c_char_p, c_u32, c_u32, P(c_u16), _TEXT_OUT)),
    "tkModFieldToWords": (c_u32, (c_u32, c_u16, ctypes.c_char_p)),
    "tkModFieldFromWords": (c_u32, (c_u32, ctypes.c_char_p, P(c_u16))),
    "tkModFieldDescribe": (c_u32, (c_u32, c_u16, ctypes.c_char_p)),
    "tkModPairOffsetWord": (ctypes.c_char_p, (c_u16,)),
    "tkCheckBank": (c_u32, (ctypes.c_void_p, P(ctypes.c_void_p))),
    "tkFindingsCount": (c_u32, (ctypes.c_void_p,)),
    "tkFindingGet": (c_u32, (ctypes.c_void_p, c_u32, P(Finding))),
    "tkFindingsJson": (c_u32, (ctypes.c_void_p, _TEXT_OUT)),
    "tkFindingsFree": (None, (ctypes.c_void_p,)),
    "tkDiffBanks": (c_u32, (ctypes.c_void_p, ctypes.c_void_p, c_u32, P(ctypes.c_void_p))),
    "tkDiffsCount": (c_u32, (ctypes.c_void_p,)),
    "tkDiffGet": (c_u32, (ctypes.c_void_p, c_u32, P(DiffRow))),
    "tkDiffsJson": (c_u32, (ctypes.c_void_p, _TEXT_OUT)),
    "tkDiffsFree": (None, (ctypes.c_void_p,)),
}


def load() -> "tuple[ctypes.CDLL, str]":
    """Loads tarvokit from beside the TARVO32 the binding loaded (see _finder), with every
    call's signature; returns the library and its path."""
    lib, path = _finder.load(_finder.TARVOKIT, beside=[os.path.dirname(library_path)])
    for name, (restype, argtypes) in SIGNATURES.items():
        fn = getattr(lib, name)
        fn.argtypes = argtypes
        fn.restype = restype
    return lib, path


kit, kit_path = load()


class KitError(Exception):
    """A code of tarvokit (or of the engine, passed on by it) other than 0."""

    def __init__(self, code: int, operation: str, detail: Optional[str] = None) -> None:
        self.code = int(code)
        name = kit.tkCodeName(self.code)
        text = kit.tkCodeText(self.code)
        self.name = name.decode() if name else f"code {self.code}"
        self.meaning = text.decode() if text else "Unknown result code."
        super().__init__(f"{operation}: {detail or self.meaning} ({self.code} {self.name})")


def call(name: str, *args: Any) -> None:
    """Calls `name` and raises KitError for a code other than 0."""
    code = getattr(kit, name)(*args)
    if code != 0:
        raise KitError(code, name)


def call_with_message(name: str, *args: Any,
                      refused: Callable[[int, str], Exception]) -> None:
    """Calls `name`, whose last argument is the char ** of a message; a code other than 0
    raises refused(code, message)."""
    message = ctypes.c_void_p()
    code = getattr(kit, name)(*args, ctypes.byref(message))
    try:
        text = ctypes.string_at(message.value).decode("utf-8", "replace") if message.value else ""
    finally:
        kit.tkFree(message)
    if code != 0:
        raise refused(code, text)
