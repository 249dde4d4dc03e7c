"""Reviewing banks over the binding: check() lists what a bank editor warns about in a bank,
diff() what differs between two banks. Both read the banks through the query operations only,
record by record, with the same rules and texts as `tarvo check` and `tarvo diff`."""

import ctypes
import os
from collections import namedtuple

from . import _kit
from ._engine import _text
from ._generators import _gen_name, generator_text
from ._info import INFO_ITEMS
from ._modulators import Modulator, modulator_description
from ._samples import Sample

Finding = namedtuple("Finding", "record field text")
Finding.__doc__ = """A warning of check(): the record ('sample "Piano"', 'preset 000:001 "Grand"
layer 2'), the field ("loop", "sample link", a generator name; None for the whole record) and
the text."""

Difference = namedtuple("Difference", "kind record zone field before after")
Difference.__doc__ = """A difference of diff() from bank A to bank B: kind ("info", "preset",
"instrument", "sample"), the record ('instrument "Piano"'), the zone ("split 2"; None for the
record itself), the field (None when the record or zone was added or removed) and the values in
A and in B (None: not there). Generator amounts are numbers (ranges (low, high) tuples), other
values texts as the tool prints them."""


def _q(name):
    return f'"{name}"'


_HEADER_FIELDS = ("library", "genre", "morphology")


def _preset_record(preset):
    return f"preset {preset.bank_number:03d}:{preset.preset_number:03d} {_q(preset.name)}"


def _type_text(sample_type):
    text = "rom " if sample_type & 0x8000 else ""
    kind = {1: "mono", 2: "right", 4: "left", 8: "linked"}.get(sample_type & 0x7FFF)
    return text + (kind if kind else f"type 0x{sample_type:04X}")


# ---- check ---------------------------------------------------------------------------------

def check(bank):
    """The warnings about `bank` that `tarvo check` gives for a bank that loads: stereo links
    that are not mutual or point at a mono sample, loops outside their sample or shorter than
    32 points in a sample played looped, generators not allowed at the zone's level and
    operators that are no generator, stored amounts outside the range SoundFont 2.04 gives the
    generator, samples no instrument plays, instruments no preset plays, a missing isng item,
    names that several presets, instruments or samples share. A list of Finding; empty for a
    clean bank. The rules are tarvokit's (tkCheckBank), the tool's own."""
    findings = ctypes.c_void_p()
    _kit.call("tkCheckBank", bank._b(), ctypes.byref(findings))
    try:
        out = []
        row = _kit.Finding()
        for index in range(_kit.kit.tkFindingsCount(findings)):
            _kit.call("tkFindingGet", findings, index, ctypes.byref(row))
            out.append(Finding(_text(row.record), None if row.field is None else _text(row.field),
                               _text(row.text)))
        return out
    finally:
        _kit.kit.tkFindingsFree(findings)


# ---- diff ----------------------------------------------------------------------------------

_Zone = namedtuple("_Zone", "is_global target keys vels gens mods")


def _zone(zone):
    target = zone.target
    gens, mods = {}, {}
    for oper, value in zone.generators._records():
        gens.setdefault(oper, value)
    for m in zone.modulators:
        mods.setdefault((m.source, m.destination, m.amount_source, m.transform), m.amount)
    return _Zone(target is None, None if target is None else target.name, zone.key_range,
                 zone.vel_range, gens, mods)


def _target_text(zone, word):
    return "none (global)" if zone.is_global else f"{word} {_q(zone.target)}"


def _mod_field(key, words=False):
    source, destination, amount_source, transform = key
    if words:
        d = modulator_description(Modulator(source, destination, 0, amount_source, transform))
        return (f"modulator {d.source} -> {d.destination} (amount source {d.amount_source}, "
                f"{d.transform})")
    return (f"modulator 0x{source:04X} -> {_gen_name(destination)} "
            f"(amount source 0x{amount_source:04X}, transform {transform})")


def _sample_row(sample):
    linked = sample.linked
    return {"name": sample.name, "start": sample.start, "end": sample.end,
            "loop_start": sample.loop_start, "loop_end": sample.loop_end, "rate": sample.rate,
            "pitch": sample.pitch, "correction": sample.correction, "type": sample.type,
            "bits": sample.bits, "linked": None if linked is None else linked.name,
            "record": sample}


def _points(sample):
    """The sample's points as the engine extracts them (the data file's header left out)."""
    try:
        path = sample.extract()
    except Exception:
        return None
    try:
        with open(path, "rb") as f:
            data = f.read()
    finally:
        try:
            os.remove(path)
        except OSError:
            pass
    return data[28:] if len(data) >= 28 else None


class _Differ:
    def __init__(self, a, b, points, words=False):
        self.a, self.b, self.points, self.words = a, b, points, words
        self.out = []
        self.sample_names, self.instrument_names = {}, {}
        self.target_map = None

    def run(self):
        self.info()
        info_part, self.out = self.out, []
        self.target_map = None
        self.samples()
        sample_part, self.out = self.out, []
        self.instruments()
        instrument_part, self.out = self.out, []
        self.target_map = self.instrument_names
        self.presets()
        return info_part + self.out + instrument_part + sample_part

    def add(self, kind, record, zone, field, before, after):
        self.out.append(Difference(kind, record, zone, field, before, after))

    @staticmethod
    def info_items(bank):
        items = {}
        for key, value in bank.info.items():
            items[key] = f"{value[0]}.{value[1]:02d}" if isinstance(value, tuple) else _q(value)
        return items

    def info(self):
        x, y = self.info_items(self.a), self.info_items(self.b)
        for key in INFO_ITEMS:
            if x.get(key) != y.get(key):
                self.add("info", f"INFO {key}", None, None, x.get(key), y.get(key))

    # ---- zones ----

    def mapped(self, name):
        return name if self.target_map is None else self.target_map.get(name, name)

    def same_zone(self, x, y):
        return (x.is_global == y.is_global and self.mapped(x.target) == y.target
                and x.keys == y.keys and x.vels == y.vels and x.gens == y.gens
                and x.mods == y.mods)

    def zone_changes(self, kind, record, zone, x, y, word):
        if x.is_global != y.is_global or self.mapped(x.target) != y.target:
            self.add(kind, record, zone, word, _target_text(x, word), _target_text(y, word))
        if x.keys != y.keys:
            self.add(kind, record, zone, "key range", "%d-%d" % x.keys, "%d-%d" % y.keys)
        if x.vels != y.vels:
            self.add(kind, record, zone, "velocity range", "%d-%d" % x.vels, "%d-%d" % y.vels)
        for oper in sorted(set(x.gens) | set(y.gens)):
            if x.gens.get(oper) != y.gens.get(oper) or oper not in x.gens or oper not in y.gens:
                vx, vy = x.gens.get(oper), y.gens.get(oper)
                if self.words:
                    vx, vy = (None if v is None else generator_text(oper, v, kind) for v in (vx, vy))
                self.add(kind, record, zone, _gen_name(oper), vx, vy)
        for key in sorted(set(x.mods) | set(y.mods)):
            vx = f"amount {x.mods[key]}" if key in x.mods else None
            vy = f"amount {y.mods[key]}" if key in y.mods else None
            if vx != vy:
                self.add(kind, record, zone, _mod_field(key, self.words), vx, vy)

    def zones(self, kind, record, x, y, zone_word, target_word):
        """Lines the zones up by their longest common run of equal zones; between two equal
        zones the rest is compared in pairs, what remains was added or removed."""
        n, m = len(x), len(y)
        common = [[0] * (m + 1) for _ in range(n + 1)]
        for i in range(n - 1, -1, -1):
            for j in range(m - 1, -1, -1):
                common[i][j] = (common[i + 1][j + 1] + 1 if self.same_zone(x[i], y[j])
                                else max(common[i + 1][j], common[i][j + 1]))

        def gap(i0, i1, j0, j1):
            i, j = i0, j0
            while i < i1 and j < j1:
                self.zone_changes(kind, record, f"{zone_word} {j + 1}", x[i], y[j], target_word)
                i, j = i + 1, j + 1
            for k in range(i, i1):
                self.add(kind, record, f"{zone_word} {k + 1}", None,
                         _target_text(x[k], target_word), None)
            for k in range(j, j1):
                self.add(kind, record, f"{zone_word} {k + 1}", None, None,
                         _target_text(y[k], target_word))

        i = j = gap_i = gap_j = 0
        while i < n and j < m:
            if self.same_zone(x[i], y[j]) and common[i][j] == common[i + 1][j + 1] + 1:
                gap(gap_i, i, gap_j, j)
                i, j = i + 1, j + 1
                gap_i, gap_j = i, j
            elif common[i + 1][j] >= common[i][j + 1]:
                i += 1
            else:
                j += 1
        gap(gap_i, n, gap_j, m)

    # ---- presets ----

    def preset_contents(self, x, y):
        record = _preset_record(y)
        if x.name != y.name:
            self.add("preset", record, None, "name", _q(x.name), _q(y.name))
        for field, vx, vy in zip(_HEADER_FIELDS, x.header_fields, y.header_fields):
            if vx != vy:
                self.add("preset", record, None, field, str(vx), str(vy))
        self.zones("preset", record, [_zone(z) for z in x.layers], [_zone(z) for z in y.layers],
                   "layer", "instrument")

    def presets(self):
        x, y = {}, {}
        for p in self.a.presets:
            x.setdefault(p.number, p)
        for p in self.b.presets:
            y.setdefault(p.number, p)
        both, only_x, only_y = [], [], []
        for key in sorted(set(x) | set(y)):
            if key in x and key in y:
                both.append((x[key], y[key]))
            elif key in x:
                only_x.append(x[key])
            else:
                only_y.append(y[key])
        for px in list(only_x):  # a preset given new numbers keeps its name
            py = next((p for p in only_y if p.name == px.name), None)
            if py is None:
                continue
            self.add("preset", _preset_record(py), None, "numbers",
                     "%03d:%03d" % px.number, "%03d:%03d" % py.number)
            self.preset_contents(px, py)
            only_y.remove(py)
            only_x.remove(px)
        for px, py in both:
            self.preset_contents(px, py)
        for p in only_x:
            self.add("preset", _preset_record(p), None, None, "present", None)
        for p in only_y:
            self.add("preset", _preset_record(p), None, None, None, "present")

    # ---- instruments and samples: matched by name and occurrence ----

    @staticmethod
    def keyed(rows):
        total, seen, out = {}, {}, []
        for r in rows:
            total[r["name"]] = total.get(r["name"], 0) + 1
        for position, r in enumerate(rows, 1):
            seen[r["name"]] = seen.get(r["name"], 0) + 1
            label = _q(r["name"]) + (f"#{seen[r['name']]}" if total[r["name"]] > 1 else "")
            out.append((label, position, r))
        return out

    def match_by_name(self, kind, rows_x, rows_y, names, contents):
        x, y = self.keyed(rows_x), self.keyed(rows_y)
        by_label = {label: (label, pos, r) for label, pos, r in y}
        matched, only_x = set(), []
        for kx in x:
            ky = by_label.get(kx[0])
            if ky is None:
                only_x.append(kx)
                continue
            matched.add(kx[0])
            names.setdefault(kx[2]["name"], ky[2]["name"])
            contents(f"{kind} {kx[0]}", kx[2], ky[2])
        only_y = [ky for ky in y if ky[0] not in matched]
        for kx in list(only_x):  # a renamed record keeps its place in the list
            ky = next((k for k in only_y if k[1] == kx[1]), None)
            if ky is None:
                continue
            record = f"{kind} {ky[0]}"
            self.add(kind, record, None, "name", _q(kx[2]["name"]), _q(ky[2]["name"]))
            names[kx[2]["name"]] = ky[2]["name"]
            contents(record, kx[2], ky[2])
            only_y.remove(ky)
            only_x.remove(kx)
        for k in only_x:
            self.add(kind, f"{kind} {k[0]}", None, None, "present", None)
        for k in only_y:
            self.add(kind, f"{kind} {k[0]}", None, None, None, "present")

    def instruments(self):
        self.target_map = self.sample_names
        pairs = []
        rows = [[{"name": i.name, "record": i} for i in bank.instruments] for bank in (self.a, self.b)]
        self.match_by_name("instrument", rows[0], rows[1], self.instrument_names,
                           lambda record, x, y: pairs.append((record, x, y)))
        for record, x, y in pairs:
            self.zones("instrument", record, [_zone(z) for z in x["record"].splits],
                       [_zone(z) for z in y["record"].splits], "split", "sample")

    def sample_contents(self, record, x, y):
        def compare(field, vx, vy):
            if vx != vy:
                self.add("sample", record, None, field, str(vx), str(vy))

        lx, ly = x["end"] - x["start"], y["end"] - y["start"]
        compare("length", lx, ly)
        compare("loop start", x["loop_start"] - x["start"], y["loop_start"] - y["start"])
        compare("loop end", x["loop_end"] - x["start"], y["loop_end"] - y["start"])
        compare("sample rate", x["rate"], y["rate"])
        compare("original pitch", x["pitch"], y["pitch"])
        compare("correction", x["correction"], y["correction"])
        compare("sample type", _type_text(x["type"]), _type_text(y["type"]))
        compare("bit depth", x["bits"], y["bits"])
        compare("linked to", _q(x["linked"]) if x["linked"] is not None else "none",
                _q(y["linked"]) if y["linked"] is not None else "none")
        if x["type"] & Sample.ROM:
            compare("ROM start", x["start"], y["start"])
        if (not self.points or lx != ly or x["bits"] != y["bits"]
                or (x["type"] | y["type"]) & Sample.ROM):
            return
        px, py = _points(x["record"]), _points(y["record"])
        if px is None or py is None or px == py:
            return
        width = 3 if x["bits"] == 24 else 2
        at = next((k for k in range(min(len(px), len(py))) if px[k] != py[k]),
                  min(len(px), len(py)))
        differing = sum(1 for k in range(0, min(len(px), len(py)) - width + 1, width)
                        if px[k:k + width] != py[k:k + width])
        text = (f"{differing} {'point differs' if differing == 1 else 'points differ'}, "
                f"the first at point {at // width}")
        self.add("sample", record, None, "points", text, text)

    def samples(self):
        self.match_by_name("sample", [_sample_row(s) for s in self.a.samples],
                           [_sample_row(s) for s in self.b.samples], self.sample_names,
                           self.sample_contents)


def diff(a, b, points=True, words=False):
    """What differs from bank A to bank B, as `tarvo diff` reports it: INFO items; presets
    (matched by bank and preset number, or by name when the numbers changed), instruments and
    samples (matched by name, or by list position when the name changed); zone by zone their
    targets, ranges, generators and modulators (zones lined up by their longest common run);
    sample headers and, with points, the sample points. A list of Difference, INFO first, then
    presets, instruments, samples; empty when the banks are the same. Generator amounts are
    numbers (ranges (low, high)) and modulator fields name their operators by number; with
    words, both are the tool's texts ("-1200 timecents (0.5 s)", "modulator Note-On Velocity,
    ... -> initialAttenuation (amount source none, linear)"), so the rows are the tool's own."""
    return _Differ(a, b, points, words).run()
