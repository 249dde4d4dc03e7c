"""Modulator fields in the short words `tarvo mods` prints and `tarvo set-mod` reads; every field
also takes its raw number (decimal, or hexadecimal with 0x).

  source, amount source: NAME [bipolar] [[-]CURVE]
    NAME   none, velocity, key, polypressure, pressure, pitchwheel, wheelrange, link, ccN (MIDI
           controller N), gcN (another general controller N)
    CURVE  linear, concave, convex, switch, or typeN; a leading '-' makes the source run from
           its maximum to its minimum (the words negative and positive say the same)
  destination: a generator's SoundFont 2 name (case does not matter), "genN", or "modN" (the
           amount of the N-th modulator of the zone)
  transform: linear, abs (absolute value), or its number"""

CONTROLLER, NEGATIVE, BIPOLAR, TYPE_SHIFT = 0x80, 0x100, 0x200, 10
GENERAL = {0: "none", 2: "velocity", 3: "key", 10: "polypressure", 13: "pressure",
           14: "pitchwheel", 16: "wheelrange", 127: "link"}
_GENERAL_INDEX = {word: index for index, word in GENERAL.items()}
CURVES = ("linear", "concave", "convex", "switch")
OFFSETS = ("start", "end", "loopstart", "loopend")


def _lower(t):
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in t)


def _number(t, top):
    """A whole decimal or 0x-hexadecimal number up to `top`, else None."""
    hexadecimal = len(t) > 2 and t[0] == "0" and t[1] in "xX"
    digits = t[2:] if hexadecimal else t
    allowed = "0123456789abcdefABCDEF" if hexadecimal else "0123456789"
    if not digits or len(digits) > 8 or any(c not in allowed for c in digits):
        return None
    v = int(digits, 16 if hexadecimal else 10)
    return v if v <= top else None


def _suffix_number(word, prefix, top):
    if len(word) <= len(prefix) or not word.startswith(prefix):
        return None
    digits = word[len(prefix):]
    if any(c not in "0123456789" for c in digits):
        return None
    return _number(digits, top)


def _words(t):
    return [_lower(w) for w in t.replace(",", " ").replace("\t", " ").split(" ") if w]


def source_words(src):
    index = src & 0x7F
    if src & CONTROLLER:
        out = f"cc{index}"
    else:
        out = GENERAL.get(index, f"gc{index}")
    if src & BIPOLAR:
        out += " bipolar"
    kind = src >> TYPE_SHIFT
    if kind or src & NEGATIVE:
        out += " -" if src & NEGATIVE else " "
        out += CURVES[kind] if kind < 4 else f"type{kind}"
    return out


def parse_source(t):
    raw = _number(t, 0xFFFF)
    if raw is not None:
        return raw
    w = _words(t)
    if not w:
        return None
    if w[0] in _GENERAL_INDEX:
        src = _GENERAL_INDEX[w[0]]
    elif _suffix_number(w[0], "cc", 127) is not None:
        src = CONTROLLER | _suffix_number(w[0], "cc", 127)
    elif _suffix_number(w[0], "gc", 127) is not None:
        src = _suffix_number(w[0], "gc", 127)
    else:
        return None
    polarity = direction = curve = False
    for word in w[1:]:
        if word in ("bipolar", "unipolar"):
            if polarity:
                return None
            polarity = True
            src |= BIPOLAR if word == "bipolar" else 0
            continue
        if word in ("negative", "positive"):
            if direction:
                return None
            direction = True
            src |= NEGATIVE if word == "negative" else 0
            continue
        if word[0] in "-+":
            if direction:
                return None
            direction = True
            src |= NEGATIVE if word[0] == "-" else 0
            word = word[1:]
        if curve:
            return None
        curve = True
        kind = CURVES.index(word) if word in CURVES else _suffix_number(word, "type", 63)
        if kind is None:
            return None
        src |= kind << TYPE_SHIFT
    return src


def dest_words(dest, generators):
    if dest & 0x8000:
        return f"mod{dest & 0x7FFF}"
    return generators[dest] if dest < len(generators) else f"gen{dest}"


def parse_dest(t, generators):
    raw = _number(t, 0xFFFF)
    if raw is not None:
        return raw
    word = _lower(t)
    for oper, name in enumerate(generators):
        if _lower(name) == word:
            return oper
    gen = _suffix_number(word, "gen", 0x7FFF)
    if gen is not None:
        return gen
    mod = _suffix_number(word, "mod", 0x7FFF)
    return 0x8000 | mod if mod is not None else None


def transform_words(trans):
    return {0: "linear", 2: "abs"}.get(trans, str(trans))


def parse_transform(t):
    raw = _number(t, 0xFFFF)
    if raw is not None:
        return raw
    return {"linear": 0, "abs": 2, "absolute": 2}.get(_lower(t))


# ---- the longer descriptions `tarvo show` and `tarvo diff` print ----

_GENERAL_DESC = {0: "No Controller", 2: "Note-On Velocity", 3: "Note-On Key Number",
                 10: "Poly Pressure", 13: "Channel Pressure", 14: "Pitch Wheel",
                 16: "Pitch Wheel Sensitivity", 127: "Link"}
_MIDI_DESC = {1: "Modulation", 2: "Breath", 4: "Foot", 7: "Volume", 8: "Balance", 10: "Pan",
              11: "Expression", 64: "Sustain", 91: "Reverb Send", 93: "Chorus Send"}


def describe_source(src):
    if src == 0:
        return "none"
    index = src & 0x7F
    if src & CONTROLLER:
        text = f"CC {index}" + (f" ({_MIDI_DESC[index]})" if index in _MIDI_DESC else "")
    else:
        text = _GENERAL_DESC.get(index, f"general controller {index}")
    kind = src >> TYPE_SHIFT
    text += ", " + (CURVES[kind] if kind < 4 else f"curve {kind}")
    text += ", bipolar" if src & BIPOLAR else ", unipolar"
    text += ", negative" if src & NEGATIVE else ", positive"
    return text


def describe_dest(dest, generators):
    if dest & 0x8000:
        return f"modulator {dest & 0x7FFF}"
    return generators[dest] if dest < len(generators) else f"gen{dest}"


def describe_transform(trans):
    return {0: "linear", 2: "absolute value"}.get(trans, f"transform {trans}")
