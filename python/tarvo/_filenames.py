"""Names between files and samples: a sample's name from a file's, and a file's name from a
sample's or a stereo pair's, as the tool makes them."""

from __future__ import annotations

import os

from ._types import PathArg


def _name_from_path(path: PathArg) -> bytes:
    """The name a sample imported from `path` gets: the file name without its directory and
    last extension, cut to 20 bytes at a character boundary ("Sample" when nothing is left)."""
    name = os.path.basename(os.fsencode(path))
    dot = name.rfind(b".")
    if dot > 0:
        name = name[:dot]
    if len(name) > 20:
        cut = 20
        while cut > 0 and (name[cut] & 0xC0) == 0x80:
            cut -= 1
        name = name[:cut]
    return name or b"Sample"


_UNSAFE_IN_FILE_NAMES = frozenset(b'/\\:*?"<>|')


def _safe_file_name(name: bytes) -> bytes:
    """A file name from a sample name (bytes): separators, the characters Windows refuses and
    control bytes become '_', trailing blanks and dots go, a name of dots alone or none is "_"."""
    out = bytes(ord("_") if c < 0x20 or c == 0x7F or c in _UNSAFE_IN_FILE_NAMES else c
                for c in name).rstrip(b" .")
    return out if out.strip(b".") else b"_"


def _pair_name(left: bytes, right: bytes) -> bytes:
    """A stereo file's name: the halves' common name without the L and R that tell them apart
    ("Piano(L)" and "Piano(R)" give "Piano", "Str L" and "Str R" give "Str"); the left name when
    they differ otherwise."""
    if len(left) != len(right):
        return left
    at = None
    for i, (a, b) in enumerate(zip(left, right)):
        if a == b:
            continue
        if at is not None or a not in b"Ll" or b not in b"Rr":
            return left
        at = i
    if at is None:
        return left
    base = left[:at] + left[at + 1:]
    paren = base.rfind(b"()")
    if paren != -1 and paren == at - 1:
        base = base[:paren] + base[paren + 2:]
    base = base.rstrip(b" _-")
    return base or left
