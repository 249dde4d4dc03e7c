"""tarvo: SoundFont 2 banks through the TARVO32 engine, from Python.

    import tarvo
    with tarvo.open("bank.sf2") as bank:
        for preset in bank.presets:
            print(preset.bank_number, preset.preset_number, preset.name)
        bank.save("copy.sf2", version="2.04")

A pure-Python layer over the library's C interface (ctypes) and its companion library
tarvokit. Every result code other than 0 (and the end of a walk) is raised as TarvoError, which
carries the code (.code) and its SF_ERR_ name (.name). Records (presets, instruments, samples,
zones) are views into a live bank: two views of one record compare equal, and once the bank is
closed, touching them raises TarvoError (SF_ERR_FAILED; a ValueError too).

The bank's collections take the tool's selections: bank.presets["0:25"], a name, "#3" (the
third in bank order), "Kick#2" (the second named "Kick"), positions and slices as a list does.
A selection that names nothing raises NotFound, a KeyError saying what was asked for.
"""

# Each subject lives in a private module of its own; this file only gathers the public names.
from ._bank import SAVE_VERSIONS, Bank, Exported, new, open
from ._devices import (BoundDevice, Device, Playing, bind_device, current_device, device_count,
                       device_info, devices)
from ._engine import library_path
from ._errors import NotFound, TarvoError
from ._generators import GENERATORS, Generators, generator_amount, generator_text
from ._info import INFO_ITEMS, Info
from ._modulators import (Modulator, ModulatorEntry, ModulatorWords, PairEntry, default_amount,
                          default_modulators, modulator, modulator_description, modulator_words)
from ._presets import Instrument, Preset
from ._review import Difference, Finding, check, diff
from ._samples import Sample
from ._tool import ToolError, pack, split, tool_path, unpack
from ._zones import Layer, Split

__all__ = [
    "TarvoError", "NotFound", "open", "new", "Bank", "Preset", "Instrument", "Sample", "Layer",
    "Split", "Generators", "Info", "Modulator", "ModulatorEntry", "PairEntry", "GENERATORS",
    "INFO_ITEMS", "SAVE_VERSIONS", "library_path", "default_modulators", "default_amount", "Device",
    "device_count", "device_info", "devices", "bind_device", "BoundDevice", "current_device",
    "Playing", "check", "diff", "Finding", "Difference", "Exported", "ToolError", "tool_path",
    "unpack", "pack", "split", "generator_text", "generator_amount", "modulator", "modulator_words",
    "ModulatorWords", "modulator_description",
]
