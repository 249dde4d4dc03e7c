"""Generator amounts in the units a person reads and types, as `tarvo show` prints them and
`tarvo set-gen` reads them: seconds and hertz in an instrument, factors in a preset (where
amounts add to the instrument's), decibels, percent, whole numbers for the rest. Times and
frequencies go through the engine's own conversions, so the figures agree with the engine."""

import ctypes
import math
import re
import sys

# How each operator's amount is counted (operators 0 to 60; beyond the table: unused).
SAMPLES, COARSE, TIMECENTS, ABSCENTS, CENTS, CENTIBELS, TENTH_PERCENT, TC_PER_KEY, \
    CENTS_PER_KEY, SEMITONES, KEY, VELOCITY, SAMPLE_MODES, NUMBER, INDEX, RANGE, UNUSED = range(17)

UNITS = (
    SAMPLES, SAMPLES, SAMPLES, SAMPLES, COARSE, CENTS, CENTS, CENTS, ABSCENTS, CENTIBELS,  # 0-9
    CENTS, CENTS, COARSE, CENTIBELS, UNUSED, TENTH_PERCENT, TENTH_PERCENT, TENTH_PERCENT,  # -17
    UNUSED, UNUSED, UNUSED, TIMECENTS, ABSCENTS, TIMECENTS, ABSCENTS, TIMECENTS, TIMECENTS,  # -26
    TIMECENTS, TIMECENTS, TENTH_PERCENT, TIMECENTS, TC_PER_KEY, TC_PER_KEY, TIMECENTS,  # -33
    TIMECENTS, TIMECENTS, TIMECENTS, CENTIBELS, TIMECENTS, TC_PER_KEY, TC_PER_KEY, INDEX,  # -41
    UNUSED, RANGE, RANGE, COARSE, KEY, VELOCITY, CENTIBELS, UNUSED, COARSE, SEMITONES,  # -51
    CENTS, INDEX, SAMPLE_MODES, UNUSED, CENTS_PER_KEY, NUMBER, KEY, UNUSED, UNUSED,  # -60
)
assert len(UNITS) == 61

UNIT_NAMES = {SAMPLES: "samples", COARSE: "32768 samples", TIMECENTS: "timecents",
              ABSCENTS: "abs cents", CENTS: "cents", CENTIBELS: "cB", TENTH_PERCENT: "0.1%",
              TC_PER_KEY: "timecents/key", CENTS_PER_KEY: "cents/key", SEMITONES: "semitones",
              KEY: "key", VELOCITY: "velocity", INDEX: "index"}

# The generators SoundFont 2 allows only in instrument zones: sample offsets, keynum, velocity,
# sampleModes, exclusiveClass, overridingRootKey. A preset zone's are ignored by players.
INSTRUMENT_ONLY = frozenset({0, 1, 2, 3, 4, 12, 45, 50, 46, 47, 54, 57, 58})

_SAMPLE_MODES = {0: "no loop", 1: "loop", 2: "no loop (value 2)",
                 3: "loop, then to the end on release"}


def unit_of(oper):
    return UNITS[oper] if oper < len(UNITS) else UNUSED


def _convert(lib, fn, value):
    out = ctypes.c_double()
    code = getattr(lib, fn)(ctypes.c_double(value), ctypes.byref(out))
    if code != 0:
        raise ValueError(f"cannot convert {value} ({fn} answered {code})")
    return out.value


def text(lib, oper, name, raw, level):
    """The text `tarvo show` prints for generator `oper` with the stored 16-bit amount `raw`
    at `level` ("preset" or "instrument"): "-1200 timecents (0.5 s)"."""
    unit = unit_of(oper)
    sh = raw - 0x10000 if raw & 0x8000 else raw
    if level == "preset" and unit in (TIMECENTS, ABSCENTS):
        factor = _convert(lib, "sfCnvTimeCentToSec", sh)
        return "%d %s (x%.4g)" % (sh, "timecents" if unit == TIMECENTS else "cents", factor)
    if unit == TIMECENTS:
        out = "%d timecents (%.4g s)" % (sh, _convert(lib, "sfCnvTimeCentToSec", sh))
    elif unit == ABSCENTS:
        out = "%d abs cents (%.5g Hz)" % (sh, _convert(lib, "sfCnvCentToHz", sh))
    elif unit == CENTIBELS:
        out = "%d cB (%.1f dB)" % (sh, sh / 10.0)
    elif unit == TENTH_PERCENT:
        out = "%d (%.1f%%)" % (sh, sh / 10.0)
    elif unit == COARSE:
        out = "%d x 32768 samples" % sh
    elif unit in (KEY, VELOCITY):
        out = "%d (none)" % sh if sh < 0 else "%d" % sh
    elif unit == SAMPLE_MODES:
        out = "%d (%s)" % (sh, _SAMPLE_MODES.get(sh, "unknown mode"))
    elif unit == INDEX:
        out = "%u" % raw
    elif unit == RANGE:
        out = "%u-%u" % (raw & 0xFF, raw >> 8)
    elif unit in (NUMBER, UNUSED):
        out = "%d" % sh
    else:
        out = "%d %s" % (sh, UNIT_NAMES[unit])
    if level == "preset" and oper in INSTRUMENT_ONLY:
        out += " (ignored in a preset)"
    return out


_DECIMAL = re.compile(r"[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\Z")
_HEX = re.compile(r"[+-]?0[xX]([0-9a-fA-F]+\.?[0-9a-fA-F]*|\.[0-9a-fA-F]+)([pP][+-]?[0-9]+)?\Z")
_WHOLE = re.compile(r"[+-]?[0-9]+\Z")


def _number(t):
    """A finite number written as C's strtod reads one (decimal or hexadecimal) without
    overflow or underflow, else None."""
    decimal = _DECIMAL.match(t)
    hexadecimal = None if decimal else _HEX.match(t)
    if not decimal and not hexadecimal:
        return None
    try:
        v = float(t) if decimal else float.fromhex(t)
    except (ValueError, OverflowError):
        return None
    if not math.isfinite(v):
        return None
    mantissa = (decimal or hexadecimal).group(1)
    if (v == 0.0 and mantissa.strip("0.")) or (v != 0.0 and abs(v) < sys.float_info.min):
        return None  # strtod reports these as out of range
    return v


def _whole(t):
    if len(t) > 12 or not _WHOLE.match(t):
        return None
    return int(t)


def _ascii_lower(t):
    return t.translate(_LOWER)


_LOWER = {c: c + 32 for c in range(ord("A"), ord("Z") + 1)}


def _without_suffix(t, suffix):
    """`t` without a trailing unit word (in any letter case) and the blanks before it."""
    n = len(suffix)
    if len(t) > n and _ascii_lower(t[len(t) - n:]) == _ascii_lower(suffix):
        return t[:len(t) - n].rstrip(" ")
    return t


def _bad(name, t, expected):
    return ValueError(f"{name} takes {expected}, not '{t}' (raw:N gives the stored amount)")


def _signed(name, t, v, expected):
    r = round(v)  # to the nearest, ties to even, as nearbyint rounds
    if r < -32768 or r > 32767:
        raise _bad(name, t, expected + " that fits a 16-bit amount")
    return r & 0xFFFF


def amount(lib, oper, name, t, level):
    """The stored 16-bit amount of generator `oper` for the text `t` at `level`, as `tarvo
    set-gen` reads it; "raw:N" gives N itself. ValueError saying what was expected."""
    if t.startswith("raw:"):
        raw = _whole(t[4:])
        if raw is None or not -32768 <= raw <= 65535:
            raise ValueError(f"raw:N takes a whole number from -32768 to 65535, not '{t}'")
        return raw & 0xFFFF
    unit = unit_of(oper)
    if level == "preset" and unit in (TIMECENTS, ABSCENTS):
        f = _number(t[1:] if t[:1] in ("x", "X") else t)
        if f is None or f <= 0.0:
            raise _bad(name, t, "a factor above 0 in a preset (2 doubles, 0.5 halves)")
        return _signed(name, t, _convert(lib, "sfCnvSecToTimeCent", f), "a factor")
    if unit == TIMECENTS:
        s = _number(_without_suffix(t, "s"))
        if s is None or s <= 0.0:
            raise _bad(name, t, "a time in seconds above 0 (e.g. 0.25)")
        return _signed(name, t, _convert(lib, "sfCnvSecToTimeCent", s), "a time in seconds")
    if unit == ABSCENTS:
        hz = _number(_without_suffix(t, "Hz"))
        if hz is None or hz <= 0.0:
            raise _bad(name, t, "a frequency in Hz above 0 (e.g. 440)")
        return _signed(name, t, _convert(lib, "sfCnvHzToCent", hz), "a frequency in Hz")
    if unit == CENTIBELS:
        db = _number(_without_suffix(t, "dB"))
        if db is None:
            raise _bad(name, t, "a level in dB (e.g. 6 or 6dB)")
        return _signed(name, t, db * 10.0, "a level in dB")
    if unit == TENTH_PERCENT:
        pct = _number(_without_suffix(t, "%"))
        if pct is None:
            raise _bad(name, t, "a share in percent (e.g. 50 or 50%)")
        return _signed(name, t, pct * 10.0, "a share in percent")
    if unit in (RANGE, INDEX):
        raise ValueError(f"{name} is not set as a generator: key_range and vel_range set the "
                         "ranges, new_layer and new_split (or target) what a zone plays")
    u = UNIT_NAMES.get(unit, "")
    v = _whole(_without_suffix(t, u))
    if v is None:
        raise _bad(name, t, "a whole number of " + u if u else "a whole number")
    return _signed(name, t, float(v), "a whole number")
