"""What every record view shares: its bank and handle, and the engine's searches for the
records that use one."""

import ctypes

from ._engine import _c
from ._errors import TarvoError


class _Record:
    """A view of one record of a live bank, by its handle."""

    __slots__ = ("_bank", "_handle")

    def __init__(self, bank, handle):
        self._bank = bank
        self._handle = handle

    def _h(self):
        self._bank._b()  # raises once the bank is closed
        return self._handle

    def __eq__(self, other):
        return type(other) is type(self) and other._handle == self._handle

    def __hash__(self):
        return hash((type(self), self._handle))


def _search(bank, what, target, end, cls):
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


def _distinct(records):
    out = []
    for r in records:
        if r not in out:
            out.append(r)
    return out
