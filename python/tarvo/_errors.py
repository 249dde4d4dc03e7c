"""The exception the binding raises for the engine's result codes."""

from __future__ import annotations

from typing import Optional

from ._codes import CODES


class TarvoError(Exception):
    """A result code of the engine other than 0: `code` (int), `name` ("SF_ERR_..."), and the
    code's meaning as the message."""

    def __init__(self, code: int, operation: Optional[str] = None,
                 detail: Optional[str] = None) -> None:
        self.code = int(code)
        self.name, self.meaning = CODES.get(self.code, (f"SF_ERR_{self.code}", "Unknown result code."))
        self.operation = operation
        self.detail = detail
        where = f"{operation}: " if operation else ""
        what = detail if detail else self.meaning
        super().__init__(f"{where}{what} ({self.code} {self.name})")


class NotFound(TarvoError, KeyError):
    """A record looked up by name or number is not in the bank (250, 400, 600)."""

    def __str__(self) -> str:
        return Exception.__str__(self)


class BankClosed(TarvoError, ValueError):
    """The bank was closed (or released) and its records with it: code 1, SF_ERR_FAILED. A
    ValueError too, as Python's closed files raise one."""

    def __init__(self, where: Optional[str] = None) -> None:
        super().__init__(1, None, f"{where or 'the bank'} is closed")


_NOT_FOUND = {250, 300, 400, 450, 600}


def error_for(code: int, operation: str) -> TarvoError:
    """The exception for result `code` of `operation`: NotFound for the codes that say a record
    is not there, TarvoError for the rest."""
    return (NotFound if code in _NOT_FOUND else TarvoError)(code, operation)
