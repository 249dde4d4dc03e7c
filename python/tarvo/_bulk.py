"""Bulk reads through the companion library tarvokit (include/tarvo/kit_walk.h): a preset's or
an instrument's zones, and a zone's generators, in one call each where the engine's interface
takes a call per zone and per generator. Each ctypes call costs far more than the engine's work,
so a walk of a whole bank is a call per record and per zone."""

from __future__ import annotations

import ctypes
from typing import Any, Callable, List, Tuple

from . import _kit as _kit_module
from . import _lib
from ._errors import error_for

P = ctypes.POINTER


class OwnerRead(ctypes.Structure):
    """TKOwnerRead: a preset's or an instrument's fields and its number of zones."""

    _fields_ = [("name", ctypes.c_char * 21), ("bankNumber", ctypes.c_uint16),
                ("presetNumber", ctypes.c_uint16), ("zoneCount", ctypes.c_uint32)]


class ZoneRead(ctypes.Structure):
    """TKZoneRead: a zone's ranges, target and number of generators."""

    _fields_ = [("keyRange", _lib.GenRec), ("velRange", _lib.GenRec),
                ("target", ctypes.c_void_p), ("genCount", ctypes.c_uint32)]


SIGNATURES = {
    "tkPresetRead": (ctypes.c_void_p, P(OwnerRead), P(ctypes.c_void_p), ctypes.c_uint32),
    "tkInstrRead": (ctypes.c_void_p, P(OwnerRead), P(ctypes.c_void_p), ctypes.c_uint32),
    "tkLayerRead": (ctypes.c_void_p, P(ZoneRead), P(_lib.GenRec), ctypes.c_uint32),
    "tkSplitRead": (ctypes.c_void_p, P(ZoneRead), P(_lib.GenRec), ctypes.c_uint32),
}


def _signed(kit: ctypes.CDLL) -> ctypes.CDLL:
    """Gives the bulk reads of the loaded tarvokit their C signatures (those of kit_walk.h;
    _kit.SIGNATURES holds the others)."""
    for name, args in SIGNATURES.items():
        fn = getattr(kit, name)
        fn.argtypes = args
        fn.restype = ctypes.c_uint32
    return kit


_kit = _signed(_kit_module.kit)

# A zone holds at most one generator per operator in practice; a larger one is read again with
# room for all.
_ROOM = 64


def _read_all(call: Callable[..., int], name: str, handle: Any, read: Any, item: Any,
              count_of: Callable[[Any], int]) -> Tuple[Any, Any, int]:
    """Runs a bulk read with room for _ROOM items, again with room for all when there are more:
    (the read record, the items' array, how many)."""
    items = (item * _ROOM)()
    code = call(handle, ctypes.byref(read), items, _ROOM)
    if code == 0 and count_of(read) > _ROOM:
        items = (item * count_of(read))()
        code = call(handle, ctypes.byref(read), items, count_of(read))
    if code != 0:
        raise error_for(code, name)
    return read, items, count_of(read)


def zone_handles(kind: str, owner: Any) -> List[int]:
    """The handles of a preset's ("Layer") or an instrument's ("Split") zones, in list order."""
    name = "tkPresetRead" if kind == "Layer" else "tkInstrRead"
    _, items, n = _read_all(getattr(_kit, name), name, owner, OwnerRead(), ctypes.c_void_p,
                            lambda r: int(r.zoneCount))
    return [items[i] for i in range(n)]


def zone_generators(kind: str, zone: Any) -> List[Any]:
    """The GenRec records of a layer's or a split's generators, in the zone's order."""
    name = f"tk{kind}Read"
    _, items, n = _read_all(getattr(_kit, name), name, zone, ZoneRead(), _lib.GenRec,
                            lambda r: int(r.genCount))
    return [items[i] for i in range(n)]
