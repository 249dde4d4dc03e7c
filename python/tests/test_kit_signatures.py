"""The binding's table of tarvokit signatures (tarvo._kit.SIGNATURES) and its records, held
against the public headers include/tarvo/kit*.h: every call the binding makes is declared there
with the same result and argument types, and every record has the header's fields in order."""

import ctypes
import os
import re
from pathlib import Path

import pytest

from tarvo import _kit

INCLUDE = Path(os.environ.get("TARVO_SOURCE_DIR", Path(__file__).parents[2])) / "include" / "tarvo"


def _headers():
    text = "\n".join(p.read_text() for p in sorted(INCLUDE.glob("kit*.h")))
    return re.sub(r"/\*.*?\*/", " ", text, flags=re.S)


_SOURCE = _headers()

_SCALARS = {"uint8_t": ctypes.c_uint8, "uint16_t": ctypes.c_uint16, "uint32_t": ctypes.c_uint32,
            "int32_t": ctypes.c_int32, "TKErr": ctypes.c_uint32, "double": ctypes.c_double}
_OPAQUE = {"void", "SFBankHandle", "TKFindings", "TKDiffs"}
_RECORDS = {"TKGenInfo": _kit.GenInfo, "TKGenReading": _kit.GenReading,
            "TKFinding": _kit.Finding, "TKDiffRow": _kit.DiffRow}


def _ctype(declaration):
    """The ctypes type the binding must give a C parameter or result declaration."""
    d = re.sub(r"\bconst\b", " ", declaration)
    array = "[" in d
    d = re.sub(r"\[.*?\]", "", d).strip()
    stars = d.count("*") + (1 if array else 0)
    base = d.replace("*", " ").split()[0]
    if base == "char":
        return {1: ctypes.c_char_p, 2: ctypes.POINTER(ctypes.c_void_p)}[stars]
    if base == "void" and stars == 0:
        return None
    if base in _OPAQUE or base.endswith("Handle"):
        return ctypes.c_void_p if stars <= 1 else ctypes.POINTER(ctypes.c_void_p)
    if base in _RECORDS and stars == 1:
        return ctypes.POINTER(_RECORDS[base])
    if base not in _SCALARS:
        return f"{declaration} (a type the binding does not map)"
    scalar = _SCALARS[base]
    return scalar if stars == 0 else ctypes.POINTER(scalar)


def _declarations():
    out = {}
    for m in re.finditer(r"TK_API\s+([^;(]*?)\b(tk\w+)\s*\(([^)]*)\)\s*;", _SOURCE):
        result, name, params = m.groups()
        params = [p.strip() for p in params.split(",") if p.strip() and p.strip() != "void"]
        out[name] = (_ctype(result), tuple(_ctype(re.sub(r"\w+\s*(\[.*\])?$", r"\1", p) or p)
                                           for p in params))
    return out


DECLARED = _declarations()


def _same(a, b):
    if isinstance(b, str):
        return False
    if a is None or b is None:
        return a is b
    return a == b or (hasattr(a, "_type_") and hasattr(b, "_type_") and
                      issubclass(a, ctypes._Pointer) and issubclass(b, ctypes._Pointer) and
                      a._type_ == b._type_)


@pytest.mark.parametrize("name", sorted(_kit.SIGNATURES))
def test_a_call_has_the_headers_signature(name):
    assert name in DECLARED, f"{name} is not declared in include/tarvo/kit*.h"
    restype, argtypes = _kit.SIGNATURES[name]
    want_result, want_args = DECLARED[name]
    assert _same(restype, want_result), f"{name} returns {want_result}, the table says {restype}"
    assert len(argtypes) == len(want_args), f"{name} takes {len(want_args)} arguments"
    for i, (got, want) in enumerate(zip(argtypes, want_args)):
        assert _same(got, want), f"{name} argument {i}: the header says {want}, the table {got}"


@pytest.mark.parametrize("c_name", sorted(_RECORDS))
def test_a_record_has_the_headers_fields(c_name):
    m = re.search(r"typedef struct " + c_name + r" \{(.*?)\} " + c_name + ";", _SOURCE, re.S)
    assert m, f"{c_name} is not in the headers"
    fields = []
    for line in m.group(1).split(";"):
        line = line.strip()
        if not line:
            continue
        base, names = re.match(r"((?:const\s+)?\w+\s*\**)\s*(.*)", line).groups()
        for name in names.split(","):
            name = name.strip()
            fields.append(re.sub(r"\[.*\]", "", name.lstrip("*")).strip())
    assert [f[0] for f in _RECORDS[c_name]._fields_] == fields


def test_the_table_reads_every_header_declaration():
    # The parse itself: it finds the calls of every kit header, so a test above cannot pass by
    # finding nothing.
    assert {"tkFree", "tkGenAmountFromText", "tkModFieldDescribe", "tkCheckBank",
            "tkDiffBanks"} <= set(DECLARED)


def _header_value(name):
    m = re.search(r"#define TK_" + name + r"\s+(\d+)u?\b", _SOURCE) or \
        re.search(r"X\(TK_" + name + r",\s*(\d+),", _SOURCE)
    assert m, f"TK_{name} is not in the headers"
    return int(m.group(1))


@pytest.mark.parametrize("name", sorted(n for n, v in vars(_kit).items()
                                        if n.isupper() and isinstance(v, int)))
def test_a_constant_has_the_headers_value(name):
    assert getattr(_kit, name) == _header_value(name)
