"""Finding and loading TARVO32, and the C signatures of the operations the binding calls."""

from __future__ import annotations

import ctypes
import os
from typing import Any, Tuple

from . import _finder

c_u16 = ctypes.c_uint16
c_u32 = ctypes.c_uint32
c_handle = ctypes.c_void_p
P = ctypes.POINTER


class GenRec(ctypes.Structure):
    """The 4-byte SoundFont 2 generator record; the amount is kept as its raw 16 bits."""

    _fields_ = [("oper", c_u16), ("amount", c_u16)]


class ModRec(ctypes.Structure):
    """The 10-byte SoundFont 2 modulator record."""

    _fields_ = [
        ("srcOper", c_u16),
        ("destOper", c_u16),
        ("amount", ctypes.c_int16),
        ("amtSrcOper", c_u16),
        ("transOper", c_u16),
    ]


class DevInfoEx(ctypes.Structure):
    """The caller's record of sfDrvGetDevInfoEx (44 bytes on 32-bit builds, 72 on 64-bit)."""

    _fields_ = [
        ("size", c_u32),
        ("name", ctypes.c_char_p),
        ("nameSize", c_u32),
        ("romName", ctypes.c_char_p),
        ("romNameSize", c_u32),
        ("sndEngine", ctypes.c_char_p),
        ("sndEngineSize", c_u32),
        ("attr", c_u32),
        ("romVer", c_u32),
        ("verA", c_u32),
        ("verB", c_u32),
    ]


H = c_handle
PH = P(c_handle)
NAME = ctypes.c_char_p  # a 20-byte name buffer
GEN = P(GenRec)
MOD = P(ModRec)

# name: argument types. Every operation returns a 32-bit SFErr.
SIGNATURES = {
    "sfNew": (PH,),
    "sfOpen": (ctypes.c_char_p, PH),
    "sfClose": (H,),
    "sfRelease": (H,),
    "sfLoadInfo": (H,),
    "sfLoadFile": (H,),
    "sfGetINFOSize": (H, c_u32, P(c_u32)),
    "sfGetINFO": (H, c_u32, c_u32, ctypes.c_void_p),
    "sfSetINFO": (H, c_u32, ctypes.c_void_p),
    "sfGetSFBankSize": (H, c_u16, P(c_u32)),
    "sfSaveAsToOrg": (H, ctypes.c_char_p, c_u32, c_u32),
    "sfSaveToTempFile": (H, ctypes.c_char_p, c_u32, c_u32),
    "sfChangeIntSrcFile": (H, ctypes.c_char_p),
    "sfPresetCount": (H, P(c_u16)),
    "sfPresetGet": (H, c_u16, c_u16, PH),
    "sfPresetGetFirst": (H, PH),
    "sfPresetGetNext": (H, PH),
    "sfPresetGetName": (H, NAME),
    "sfPresetGetBankID": (H, P(c_u16)),
    "sfPresetGetPresetID": (H, P(c_u16)),
    "sfPresetGetSmplFirst": (H, H, PH),
    "sfPresetGetSmplNext": (H, H, PH),
    "sfPresetNew": (H, NAME, c_u16, c_u16, H, PH),
    "sfPresetCopy": (H, H, c_u16, c_u16, NAME, PH),
    "sfPresetDelete": (H, H),
    "sfPresetSetName": (H, H, NAME),
    "sfPresetSetBankID": (H, H, c_u16),
    "sfPresetSetPresetID": (H, H, c_u16),
    "sfInstrCount": (H, P(c_u16)),
    "sfInstrGet": (H, NAME, PH),
    "sfInstrGetFirst": (H, PH),
    "sfInstrGetNext": (H, PH),
    "sfInstrGetName": (H, NAME),
    "sfInstrGetSmplFirst": (H, H, PH),
    "sfInstrGetSmplNext": (H, H, PH),
    "sfInstrNew": (H, NAME, H, PH),
    "sfInstrCopy": (H, H, NAME, PH),
    "sfInstrDelete": (H, H),
    "sfInstrSetName": (H, H, NAME),
    "sfSmplCount": (H, P(c_u16)),
    "sfSmplGet": (H, NAME, PH),
    "sfSmplGetFirst": (H, PH),
    "sfSmplGetNext": (H, PH),
    "sfSmplGetLinkedSmpl": (H, PH),
    "sfGetSmplBitSize": (H, P(c_u32)),
    "sfSmplGetData": (H, c_u32, c_u32, ctypes.c_void_p),
    "sfSmplSetData": (H, H, c_u32, ctypes.c_void_p),
    "sfSmplNewROM": (H, NAME, c_u32, c_u32, c_u32, c_u32, PH),
    "sfSmplDelete": (H, H),
    "sfSPSmplDelete": (H, H),
    "sfSmplLink": (H, H, H),
    "sfSmplUnLink": (H, H),
    "sfSmplExtract": (H, H, P(ctypes.c_void_p)),
    "sfBankIDCount": (H, P(c_u16)),
    "sfBankDelete": (H, c_u16),
    "sfBankCopy": (H, c_u16, c_u16),
}

# The zone twins: the same calls for layers (preset zones) and splits (instrument zones).
for _zone in ("Layer", "Split"):
    SIGNATURES.update({
        f"sf{_zone}GetFirst": (H, PH),
        f"sf{_zone}GetNext": (H, PH),
        f"sf{_zone}GetKeyRange": (H, GEN),
        f"sf{_zone}GetVelRange": (H, GEN),
        f"sf{_zone}GetFirstGen": (H, GEN),
        f"sf{_zone}GetNextGen": (H, GEN),
        f"sf{_zone}GetFirstMod": (H, MOD),
        f"sf{_zone}GetNextMod": (H, MOD),
        f"sf{_zone}New": (H, H, PH),
        f"sf{_zone}NewGlobal": (H, PH),
        f"sf{_zone}Delete": (H, H),
        f"sf{_zone}SetKeyRange": (H, GEN),
        f"sf{_zone}SetVelRange": (H, GEN),
        f"sf{_zone}SetGen": (H, GEN),
        f"sf{_zone}DelGen": (H, P(c_u16)),
        f"sf{_zone}Copy": (H, H, PH),
        f"sf{_zone}SetMod": (H, MOD),
        f"sf{_zone}DelMod": (H, MOD),
        f"sf{_zone}CopyGlobal": (H, H, PH),
    })
SIGNATURES.update({
    # samples as WAV files
    "sfSmplExport2Wave": (H, H, ctypes.c_char_p),
    "sfSPSmplExport2Wave": (H, H, ctypes.c_char_p),
    "sfImportSmplWave": (ctypes.c_char_p, H, NAME, PH),
    # between banks
    "sfCheckDuplicateSmpl": (H, c_u32),
    "sfImportSmplSF2": (H, H, H, NAME, PH),
    "sfSPImportSmplSF2": (H, H, H, NAME, PH),
    "sfSampleCopy": (H, H, NAME, PH),
    "sfImportInstr": (H, H, H, NAME, PH),
    "sfSPImportInstr": (H, H, H, NAME, PH),
    "sfImportPreset": (H, H, H, c_u16, c_u16, NAME, PH),
    "sfSPImportPreset": (H, H, H, c_u16, c_u16, NAME, PH),
    "sfSearchPresetByInstrumentGetFirst": (H, H, PH),
    "sfSearchPresetByInstrumentGetNext": (H, H, PH),
    "sfSearchPresetBySampleGetFirst": (H, H, PH),
    "sfSearchPresetBySampleGetNext": (H, H, PH),
    "sfSearchInstrumentBySampleGetFirst": (H, H, PH),
    "sfSearchInstrumentBySampleGetNext": (H, H, PH),
    # modulator views
    "sfLayerGetMasterDefaultModAmount": (MOD,),
    "sfSplitGetMasterDefaultModAmount": (MOD,),
    "sfSplitGetFirstMasterDefaultModulator": (MOD,),
    "sfSplitGetNextMasterDefaultModulator": (MOD,),
    "sfLayerGetFirstModEx": (H, PH, c_u16, MOD, P(c_u32), PH),
    "sfLayerGetNextModEx": (H, PH, c_u16, MOD, P(c_u32), H),
    "sfSplitGetFirstModEx": (H, PH, c_u16, MOD, P(c_u32), PH),
    "sfSplitGetNextModEx": (H, PH, c_u16, MOD, P(c_u32), H),
    "sfSplitGetFirstPairModEx": (H, PH, c_u16, MOD, P(ctypes.c_int32), P(c_u32), PH),
    "sfSplitGetNextPairModEx": (H, PH, c_u16, MOD, P(ctypes.c_int32), P(c_u32)),
    # devices
    "sfDrvGetNumDev": (P(c_u16),),
    "sfDrvStartDev": (c_u16,),
    "sfDrvStart": (),
    "sfDrvEnd": (H,),
    "sfDrvGetCurDevNum": (P(c_u16),),
    "sfDrvIsCurDev": (c_u16, c_u32),
    "sfDrvClearDRAM": (H,),
    "sfDrvGetDevInfoEx": (c_u16, P(DevInfoEx)),
    "sfDrvGetDRAMSize": (c_u16, P(c_u32)),
    "sfDrvGetROMVer": (P(c_u32), ctypes.c_char_p, ctypes.c_char_p),
    "sfDrvROMExtract": (H, P(ctypes.c_void_p)),
    "sfDrvLoadPreset": (H, H),
    "sfDrvLoadPresetZone": (H, H),
    "sfDrvLoadPresetZones": (H, PH, c_u16),
    "sfDrvLoadInstr": (H, H),
    "sfDrvLoadInstrZone": (H, H),
    "sfDrvLoadInstrZones": (H, PH, c_u16),
    # audition on the bound device
    "sfDrvNoteON": (c_u16, c_u16),
    "sfDrvNoteOFF": (c_u16,),
    "sfDrvSetController": (c_u16, c_u16),
    "sfDrvPitchBend": (c_u16, c_u16),
    "sfDrvChnPressure": (c_u16,),
    "sfDrvPlaySmpl": (H, H, c_u32, c_u32, ctypes.c_int32, PH),
    "sfDrvStopPlaySmpl": (H, H),
    "sfLayerGetInstrument": (H, PH),
    "sfSplitGetSample": (H, PH),
    "sfLayerChangeInstrument": (H, H),
    "sfSplitChangeSample": (H, H),
    # names stored as given, without the uniqueness test (Tarvo's own calls)
    "tarvoPresetSetStoredName": (H, H, NAME),
    "tarvoInstrSetStoredName": (H, H, NAME),
    "tarvoSmplSetStoredName": (H, H, NAME),
    # a preset's library, genre and morphology as stored (Tarvo's own calls)
    "tarvoPresetGetHeaderFields": (H, H, P(c_u32), P(c_u32), P(c_u32)),
    "tarvoPresetSetHeaderFields": (H, H, c_u32, c_u32, c_u32),
    # modulators over several zones
    "sfLayerSetModEx": (PH, c_u16, MOD),
    "sfSplitSetModEx": (PH, c_u16, MOD),
    "sfSplitSetPairModEx": (PH, c_u16, MOD, ctypes.c_int32),
    # unit conversions
    "sfCnvSecToTimeCent": (ctypes.c_double, P(ctypes.c_double)),
    "sfCnvHzToCent": (ctypes.c_double, P(ctypes.c_double)),
    "sfCnvTimeCentToSec": (ctypes.c_double, P(ctypes.c_double)),
    "sfCnvCentToHz": (ctypes.c_double, P(ctypes.c_double)),
})


# Calls added after the first release of the library: a library without them still loads.
LATER = {"tarvoPresetSetStoredName", "tarvoInstrSetStoredName", "tarvoSmplSetStoredName",
         "tarvoPresetGetHeaderFields", "tarvoPresetSetHeaderFields"}


def load() -> Tuple[ctypes.CDLL, str]:
    """Loads TARVO32 (see _finder for where it is looked for) and gives every operation the
    binding calls its C signature; returns the library and its path."""
    lib, path = _finder.load(_finder.TARVO32)
    for name, args in SIGNATURES.items():
        try:
            fn = getattr(lib, name)
        except AttributeError:
            if name in LATER:
                continue  # a library from before the call; using it says so
            raise
        fn.argtypes = args
        fn.restype = c_u32
    return lib, path


def c_free() -> Any:
    """The C runtime's free, the one the library's malloc'ed results (sample data file paths)
    are returned with."""
    if os.name == "nt":
        fn = ctypes.cdll.msvcrt.free
    else:
        fn = ctypes.CDLL(None).free
    fn.argtypes = (ctypes.c_void_p,)
    fn.restype = None
    return fn
