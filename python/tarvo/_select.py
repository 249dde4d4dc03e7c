"""The tool's way of naming a record, for the binding's collections: "B:P" for a preset, a
name, "#N" for the Nth record in bank order and "NAME#K" for the Kth record of that name."""

from __future__ import annotations

from typing import Callable, List, Optional, Sequence, Tuple, TypeVar

R = TypeVar("R")


def preset_number(text: str) -> Optional[Tuple[int, int]]:
    """(bank, preset) of "B:P" (two numbers from 0 to 65535), else None."""
    bank, colon, preset = text.partition(":")
    if not colon:
        return None
    numbers = []
    for part in (bank, preset):
        if not part or len(part) > 5 or not part.isdigit() or not part.isascii():
            return None
        numbers.append(int(part))
    if max(numbers) > 65535:
        return None
    return numbers[0], numbers[1]


def looks_numeric(text: str) -> bool:
    """True for text meant as preset numbers that are not "B:P" ("0:x", "25"): the tool refuses
    it rather than look for a preset of that name, and so do the collections."""
    return ":" in text or (text.isdigit() and text.isascii())


def _position(digits: str) -> Optional[int]:
    if not digits or len(digits) > 9 or not digits.isdigit() or not digits.isascii():
        return None
    n = int(digits)
    return n if n > 0 else None


def select_named(records: Sequence[R], name_of: Callable[[R], str], text: str,
                 kind: str) -> Tuple[Optional[R], str]:
    """The record `text` names among `records` (in bank order), as the tool chooses it: the
    exact name first, then "#N" or "NAME#K". Returns (record, "") or (None, why not)."""
    names: List[str] = [name_of(r) for r in records]
    for record, name in zip(records, names):
        if name == text:
            return record, ""
    hash_at = text.rfind("#")
    n = _position(text[hash_at + 1:]) if hash_at != -1 else None
    if n is not None and hash_at == 0:
        if n <= len(records):
            return records[n - 1], ""
        return None, f"no {kind} #{n}: the bank has {len(records)}"
    if n is not None:
        base = text[:hash_at]
        same = [r for r, name in zip(records, names) if name == base]
        if n <= len(same):
            return same[n - 1], ""
        if same:
            return None, (f"no {kind} #{n} named {base!r}: {len(same)} "
                          f"{'has' if len(same) == 1 else 'have'} that name")
    return None, f"no {kind} named {text!r}"
