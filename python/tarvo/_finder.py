"""Finding the project's shared libraries (TARVO32 and the companion library tarvokit) without
LD_LIBRARY_PATH.

One order serves both: the library's environment variable (a path), beside the package (a
library shipped inside it, then the library directory of the prefix the package is installed
in), the prefix recorded when the package was installed, a build directory of the source tree
the package lies in, then the system's own search. The companion library is looked for beside
the TARVO32 that was loaded first, so the two always come from the same place. A failure names
every place that was looked at and why each did not do."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
from pathlib import Path
from typing import List, NamedTuple, Optional, Sequence

_PACKAGE_DIR = Path(__file__).resolve().parent


class Library(NamedTuple):
    """A shared library of the project: its stem (TARVO32, tarvokit), the file names it has
    on this system, and the environment variable that names it outright."""

    stem: str
    env: str

    @property
    def file_names(self) -> List[str]:
        if os.name == "nt":
            return [f"{self.stem}.dll", f"lib{self.stem}.dll"]
        return [f"lib{self.stem}.so.1", f"lib{self.stem}.so"]


TARVO32 = Library("TARVO32", "TARVO_LIBRARY")
TARVOKIT = Library("tarvokit", "TARVOKIT_LIBRARY")


def _install_record() -> Optional[object]:
    """The module `cmake --install` (or a pip build with TARVO_PREFIX set) writes into the
    package: LIBDIR and BINDIR relative to the package, PREFIX and PREFIX_LIBDIR as installed."""
    try:
        from . import _install  # type: ignore[attr-defined]
    except ImportError:
        return None
    return _install  # type: ignore[no-any-return]


def _installed_dirs() -> List[str]:
    """Library directories an installed package names: its own (relative to where the package
    lies now), then the absolute one recorded at install."""
    record = _install_record()
    dirs = [str(_PACKAGE_DIR)]
    if record is None:
        return dirs
    relative = getattr(record, "LIBDIR", None)
    if relative:
        dirs.append(os.path.normpath(_PACKAGE_DIR / relative))
    recorded = getattr(record, "PREFIX_LIBDIR", None)
    if recorded:
        dirs.append(os.path.normpath(recorded))
    return dirs


def _build_dirs() -> List[str]:
    """The build directories of the source tree this package lies in (a checkout), for running
    the binding from the tree."""
    repo = _PACKAGE_DIR.parent.parent
    if not (repo / "CMakeLists.txt").is_file():
        return []
    found = []
    for build in sorted(repo.glob("build*")):
        found.append(str(build))
        found.append(str(build / "kit"))  # the companion library's own output directory
    return found


def candidates(library: Library, beside: Sequence[str] = ()) -> List[str]:
    """Where `library` is looked for, in order: its environment variable alone when set, else
    the directories in `beside`, the installed package's places, the source tree's build
    directories, then the system's search (ctypes.util.find_library and the bare file names,
    which the dynamic loader looks up itself)."""
    explicit = os.environ.get(library.env)
    if explicit:
        return [explicit]
    found: List[str] = []
    for directory in [*beside, *_installed_dirs(), *_build_dirs()]:
        for name in library.file_names:
            path = os.path.join(directory, name)
            if path not in found:
                found.append(path)
    system = ctypes.util.find_library(library.stem)
    if system and system not in found:
        found.append(system)
    return found + [n for n in library.file_names if n not in found]


class LibraryNotFound(OSError):
    """No candidate of a library could be loaded; `tried` holds each place with the reason."""

    def __init__(self, library: Library, tried: List[str]) -> None:
        self.library = library
        self.tried = tried
        super().__init__(f"{library.stem} was not found; set {library.env} to its path. Looked "
                         "at: " + "; ".join(tried))


def load(library: Library, beside: Sequence[str] = ()) -> "tuple[ctypes.CDLL, str]":
    """Loads the first candidate of `library` that the system loads; returns it with its path.
    LibraryNotFound (an OSError) naming every candidate and why it failed otherwise."""
    tried: List[str] = []
    for path in candidates(library, beside):
        if os.sep in path or (os.altsep and os.altsep in path):
            if not os.path.exists(path):
                tried.append(f"{path} (no such file)")
                continue
            path = os.path.abspath(path)
        try:
            return ctypes.CDLL(path), path
        except OSError as e:
            tried.append(f"{path} ({e})")
    raise LibraryNotFound(library, tried)
