"""The Python side of the walk benchmark (bench/pywalk_bench.cpp runs it): every preset and
instrument of a bank with its zones and each zone's generators, read through the binding as a
Python program reads them, and one binding call against the same call made with plain ctypes.
Prints one JSON object: medians of the rounds in milliseconds and nanoseconds per call.
    python3 walk.py BANK ROUNDS"""

import ctypes
import json
import statistics
import sys
import time

import tarvo
from tarvo import _engine


def walk(bank):
    """What a program reading the whole bank does: names and numbers, ranges, generators."""
    items = 0
    for preset in bank.presets:
        preset.name, preset.bank_number, preset.preset_number
        for layer in preset.layers:
            layer.key_range, layer.vel_range, layer.instrument
            items += len(list(layer.generators.items()))
    for instrument in bank.instruments:
        instrument.name
        for split in instrument.splits:
            split.key_range, split.vel_range, split.sample
            items += len(list(split.generators.items()))
    return items


def per_call_ns(call, n=20000):
    start = time.perf_counter_ns()
    for _ in range(n):
        call()
    return (time.perf_counter_ns() - start) / n


def main():
    path, rounds = sys.argv[1], int(sys.argv[2])
    with tarvo.open(path) as bank:
        walk_ms, generators = [], 0
        for _ in range(rounds):
            start = time.perf_counter()
            generators = walk(bank)
            walk_ms.append((time.perf_counter() - start) * 1000)
        # One call: a preset's bank number through the binding and through plain ctypes (the
        # same library function, argument types declared, the out-parameter made per call).
        preset = bank.presets[0]
        raw = ctypes.CDLL(_engine.library_path).sfPresetGetBankID
        raw.argtypes = (ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint16))
        raw.restype = ctypes.c_uint32
        handle = preset._handle

        def plain():
            out = ctypes.c_uint16()
            if raw(handle, ctypes.byref(out)) != 0:
                raise RuntimeError("sfPresetGetBankID failed")
            return out.value

        binding_ns, plain_ns = [], []
        for _ in range(rounds):
            binding_ns.append(per_call_ns(lambda: preset.bank_number))
            plain_ns.append(per_call_ns(plain))
    print(json.dumps({"walk_ms": statistics.median(walk_ms), "generators": generators,
                      "binding_call_ns": statistics.median(binding_ns),
                      "plain_call_ns": statistics.median(plain_ns)}))


if __name__ == "__main__":
    main()
