"""A bank's INFO items as a mapping."""

from __future__ import annotations

import ctypes
from typing import TYPE_CHECKING, Any, Iterator, MutableMapping, Tuple, Union

from ._engine import _call, _text

if TYPE_CHECKING:  # the bank holds its INFO items; this module is below it
    from ._bank import Bank

#: An INFO item's value: text, or (major, minor) for the versions ifil and iver.
InfoValue = Union[str, Tuple[int, int]]


INFO_ITEMS = {"ifil": 1, "irom": 2, "iver": 3, "isng": 4, "INAM": 5, "IPRD": 6, "IENG": 7,
              "ISFT": 8, "ICRD": 9, "ICMT": 10, "ICOP": 11}
_VERSION_ITEMS = {1, 3}


class Info(MutableMapping[str, InfoValue]):
    """The bank's INFO items by id ("INAM", "ICMT", ...): texts as str, the versions ifil and
    iver as (major, minor). Only the items the bank holds are listed."""

    def __init__(self, bank: Bank) -> None:
        self._bank = bank

    @staticmethod
    def _item(key: str) -> int:
        try:
            return INFO_ITEMS[key]
        except KeyError:
            raise KeyError(f"no INFO item is called {key!r}") from None

    def __getitem__(self, key: str) -> InfoValue:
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

    def __setitem__(self, key: str, value: InfoValue) -> None:
        item = self._item(key)
        if item in _VERSION_ITEMS:
            major, minor = value  # type: ignore[misc]
            raw: ctypes.Array[Any] = (ctypes.c_uint16 * 2)(major, minor)
        else:
            raw = ctypes.create_string_buffer(str(value).encode("utf-8"))
        _call("sfSetINFO", self._bank._b(), item, raw)

    def __delitem__(self, key: str) -> None:
        raise TypeError("INFO items cannot be removed, only set")

    def __iter__(self) -> Iterator[str]:
        return iter([k for k in INFO_ITEMS if k in self])

    def __contains__(self, key: object) -> bool:
        if not isinstance(key, str) or key not in INFO_ITEMS:
            return False
        size = ctypes.c_uint32()
        _call("sfGetINFOSize", self._bank._b(), INFO_ITEMS[key], ctypes.byref(size))
        return size.value != 0

    def __len__(self) -> int:
        return len(list(iter(self)))

    def __repr__(self) -> str:
        return f"Info({dict(self.items())!r})"
