"""The loaded library and the small helpers every call into it goes through: result codes
raised, GetFirst/GetNext walks, 20-byte names, texts and paths."""

from __future__ import annotations

import ctypes
import os
from typing import Any, Callable, List, Optional, Tuple, Type, TypeVar, Union

from . import _lib
from ._codes import WALK_END
from ._errors import TarvoError, error_for
from ._types import PathArg

T = TypeVar("T")

# The library is loaded once, when the package is first imported.
_c, library_path = _lib.load()
_free = _lib.c_free()


def _call(name: str, *args: Any) -> None:
    if name in _lib.LATER and not hasattr(_c, name):
        raise NotImplementedError(f"{library_path} has no {name}; a newer library has it")
    code = getattr(_c, name)(*args)
    if code != 0:
        raise error_for(code, name)


def _walk(first: str, nxt: Tuple[str, Optional[Callable[[Any], Tuple[Any, ...]]]],
          first_args: Tuple[Any, ...], make: Callable[[Any], T],
          out_type: Type[Any] = ctypes.c_void_p, empty_codes: Tuple[int, ...] = ()) -> List[T]:
    """Runs a GetFirst/GetNext walk to its end and returns what `make` made of each result, as
    a list: the walks keep their position in the engine, so a walk is never left half-done.
    `make` reads what it needs from the out-parameter, which the next step reuses.
    `empty_codes` are the codes by which GetFirst says there is nothing to walk."""
    out = out_type()
    ref = ctypes.byref(out)
    code = getattr(_c, first)(*first_args, ref)
    if code in empty_codes or code in WALK_END:
        return []
    if code != 0:
        raise TarvoError(code, first)
    items = [make(out)]
    step = getattr(_c, nxt[0])
    is_handle = isinstance(out, ctypes.c_void_p)
    args_of = nxt[1]
    while True:
        current = out.value if is_handle else out
        code = step(*((current,) if args_of is None else args_of(current)), ref)
        if code in WALK_END:
            return items
        if code != 0:
            raise TarvoError(code, nxt[0])
        items.append(make(out))


def _name_bytes(name: Union[str, bytes]) -> ctypes.Array[ctypes.c_char]:
    """A record name as the engine's 20-byte field: UTF-8, at most 20 bytes, zero-padded."""
    raw = name.encode("utf-8") if isinstance(name, str) else bytes(name)
    if len(raw) > 20:
        raise ValueError(f"name {name!r} is longer than 20 bytes")
    if b"\0" in raw:
        raise ValueError("a name cannot hold a zero byte")
    return ctypes.create_string_buffer(raw, 20)


def _text(raw: bytes) -> str:
    """8-bit text from a bank: valid UTF-8 is kept, any other byte stands for its Latin-1
    character."""
    raw = raw.split(b"\0", 1)[0]
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def _name_of(getter: str, handle: Optional[int]) -> str:
    buf = ctypes.create_string_buffer(21)
    code = getattr(_c, getter)(handle, buf)
    if code not in (0, 1):  # 1: the copy number is above 999; the stored name is given
        raise TarvoError(code, getter)
    return _text(buf.raw[:20])


def _u16(fn: str, *args: Any) -> int:
    out = ctypes.c_uint16()
    _call(fn, *args, ctypes.byref(out))
    return out.value


def _taken_path(out: ctypes.c_void_p) -> str:
    """A path the engine allocated with the C runtime's malloc: decoded, then freed."""
    try:
        return ctypes.string_at(out.value or 0).decode("utf-8", "surrogateescape")
    finally:
        _free(out.value)


def _path(path: PathArg) -> bytes:
    raw = os.fsencode(path)
    # The C calls would read the path only up to the zero byte: another file than the one named.
    if b"\0" in raw:
        raise ValueError(f"embedded null byte in the path {path!r}")
    return raw


_SF_ERR_FORMAT = 4096
