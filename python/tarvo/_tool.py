"""The tree commands (unpack, pack, split), through the tarvo tool.

The JSON trees of unpack and pack and the banks of split are defined once, by the tarvo tool's
own code; the binding runs that tool (the one beside the library it loaded), with an argument
list and never through a shell."""

from __future__ import annotations

import os
import shutil
import subprocess
from typing import Iterable, List, Optional, Tuple

from ._engine import library_path
from ._types import PathArg


class ToolError(Exception):
    """The tarvo tool, run for unpack, pack or split, failed: `status` is its exit status,
    `message` what it wrote on standard error (for a tree, every fault with its file and place),
    `command` the argument list it was run with."""

    def __init__(self, command: List[str], status: int, message: str) -> None:
        self.command, self.status, self.message = command, status, message
        super().__init__(message.strip() or f"{command[0]} ended with status {status}")


def _tool_candidates() -> List[str]:
    explicit = os.environ.get("TARVO_TOOL")
    if explicit:
        return [explicit]
    exe = "tarvo.exe" if os.name == "nt" else "tarvo"
    here = os.path.dirname(os.path.abspath(__file__))
    found = []
    try:
        from . import _install  # type: ignore[attr-defined] # written by `cmake --install` (or a build with TARVO_PREFIX)
    except ImportError:
        _install = None
    if getattr(_install, "BINDIR", None):
        found.append(os.path.normpath(os.path.join(here, _install.BINDIR, exe)))
    if getattr(_install, "PREFIX_BINDIR", None):
        found.append(os.path.normpath(os.path.join(_install.PREFIX_BINDIR, exe)))
    libdir = os.path.dirname(library_path)
    if libdir:
        found += [os.path.join(libdir, exe),  # Windows: tarvo.exe beside TARVO32.dll
                  os.path.join(libdir, "tools", exe),  # a build tree
                  os.path.normpath(os.path.join(libdir, "..", "bin", exe)),  # <prefix>/lib
                  os.path.normpath(os.path.join(libdir, "..", "..", "bin", exe))]  # lib/<triplet>
    else:
        on_path = shutil.which(exe)  # a library found by the system's search: a system tool
        if on_path:
            found.append(on_path)
    return found


def tool_path() -> str:
    """The tarvo tool the tree commands run: TARVO_TOOL when set, else the tool that belongs
    to the library the binding loaded (its prefix's bin directory, or its build tree).
    FileNotFoundError when there is none."""
    candidates = _tool_candidates()
    for path in candidates:
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return os.path.abspath(path)
    raise FileNotFoundError("the tarvo tool was not found beside " + library_path +
                            "; set TARVO_TOOL to its path. Looked at: " + ", ".join(candidates))


def _run_tool(command: str, options: List[str], operands: List[PathArg]) -> str:
    """Runs `tarvo COMMAND OPTIONS... -- OPERANDS...` and returns its standard output; the
    operands come after "--", so a path that starts with '-' is never taken for an option."""
    args = [tool_path(), command, *options, "--", *[os.fsdecode(o) for o in operands]]
    done = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True)
    if done.returncode != 0:
        raise ToolError(args, done.returncode, done.stderr.decode("utf-8", "replace"))
    return done.stdout.decode("utf-8", "surrogateescape")


def unpack(bank_path: PathArg, directory: PathArg, wav: bool = False) -> List[str]:
    """Writes the bank file `bank_path` as the tree of JSON and audio files `tarvo unpack`
    writes (`directory` must not exist, or be empty; samples as FLAC, or WAV with wav=True).
    ToolError, carrying the tool's message, when it fails. Returns the paths of the files
    written, bank.json first, then in the order of their names."""
    _run_tool("unpack", ["--wav"] if wav else [], [bank_path, directory])
    return _files_under(directory)


def _files_under(directory: PathArg) -> List[str]:
    """Every file under `directory` (which unpack found empty or made), as paths joined to
    `directory` as given: bank.json first, then in the order of their relative names."""
    root = os.fsdecode(directory)
    found = []
    for where, dirs, files in os.walk(root):
        dirs.sort()
        found += [os.path.join(where, name) for name in files]
    top = os.path.join(root, "bank.json")
    return sorted(found, key=lambda p: (p != top, os.path.relpath(p, root)))


def pack(directory: PathArg, bank_path: PathArg, version: Optional[str] = None,
         force: bool = False) -> str:
    """Builds the bank of the tree `directory` (as unpack() writes it) and saves it as
    `bank_path`, as `tarvo pack` does: version "2.01" or "2.04" (by default the tree's own);
    an existing `bank_path` is replaced only with force. The whole tree is checked first: a
    fault raises ToolError with every fault the tool found, each with its file and place in it,
    and nothing is written. Returns the path of the bank written (`bank_path` as a str)."""
    options = (["--version", str(version)] if version is not None else []) + \
        (["--force"] if force else [])
    _run_tool("pack", options, [directory, bank_path])
    return os.fsdecode(bank_path)


def split(bank_path: PathArg, directory: PathArg,
          presets: Optional[Iterable[Tuple[int, int]]] = None, force: bool = False) -> List[str]:
    """Writes every preset of the bank file `bank_path` (or those of `presets`, a list of
    (bank, preset) numbers) into `directory` as a bank of its own, as `tarvo split` does
    ("BBB-PPP NAME.sf2"); banks of those names are replaced only with force. Returns the paths
    written, in order (an open bank: see Bank.preset_part)."""
    options = []
    for bank_number, preset_number in presets or ():
        options += ["--preset", f"{int(bank_number)}:{int(preset_number)}"]
    if force:
        options.append("--force")
    out = _run_tool("split", options, [bank_path, directory])
    return [line for line in out.split("\n") if line]
