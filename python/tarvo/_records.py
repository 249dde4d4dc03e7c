"""What every record view shares: its bank and handle, and the engine's searches for the
records that use one."""

from __future__ import annotations

import ctypes
from typing import TYPE_CHECKING, Callable, Iterable, List, Optional, TypeVar

from ._engine import _c
from ._errors import TarvoError

if TYPE_CHECKING:  # the bank holds the records; this module is below it
    from ._bank import Bank

R = TypeVar("R")


class _Record:
    """A view of one record of a live bank, by its handle."""

    __slots__ = ("_bank", "_handle")
    _gone = 0  # the engine's "not found" code for a record of this kind

    def __init__(self, bank: Bank, handle: Optional[int]) -> None:
        self._bank = bank
        self._handle = handle
        # A handle the engine gives out is a live record, even where the engine has reused the
        # memory of a record deleted before.
        bank._deleted.discard(handle)

    def _h(self) -> Optional[int]:
        self._bank._b()  # raises once the bank is closed
        if self._handle in self._bank._deleted:
            raise TarvoError(self._gone, type(self).__name__, "the record was deleted")
        return self._handle

    def _forget(self) -> None:
        """Marks the record deleted: every later use of a view of it raises TarvoError."""
        self._bank._deleted.add(self._handle)

    def _h_in(self, bank: Bank) -> Optional[int]:
        """The handle, for a call that links a record of `bank` to this one: ValueError when
        this is a record of another bank (the engine refuses it as not found)."""
        if self._bank is not bank:
            raise ValueError(f"{self!r} is a record of another bank")
        return self._h()

    def __eq__(self, other: object) -> bool:
        return type(other) is type(self) and other._handle == self._handle  # type: ignore[attr-defined]

    def __hash__(self) -> int:
        return hash((type(self), self._handle))


def _search(bank: Bank, what: str, target: _Record, end: int,
            cls: Callable[[Bank, Optional[int]], R]) -> List[R]:
    """Every result of one of the engine's searches (sfSearch<what>GetFirst/Next), in order: a
    record comes once per zone through which it uses `target`."""
    b, h = bank._b(), target._h()
    found, out = [], ctypes.c_void_p()
    code = getattr(_c, f"sfSearch{what}GetFirst")(b, h, ctypes.byref(out))
    while code == 0:
        found.append(cls(bank, out.value))
        out = ctypes.c_void_p()
        code = getattr(_c, f"sfSearch{what}GetNext")(b, h, ctypes.byref(out))
    if code != end:
        raise TarvoError(code, f"sfSearch{what}")
    return found


def _distinct(records: Iterable[R]) -> List[R]:
    out: List[R] = []
    for r in records:
        if r not in out:
            out.append(r)
    return out
