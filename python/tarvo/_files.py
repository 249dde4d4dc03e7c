"""Files the binding writes for itself: private temporary directories, copies to streams,
durable writes."""

from __future__ import annotations

import builtins
import os
import shutil
import tempfile
from typing import IO, Any, Callable, Optional

from ._types import PathArg


def _is_stream(target: object) -> bool:
    return hasattr(target, "write") and not isinstance(target, (str, bytes, os.PathLike))


def _copy_to_stream(path: PathArg, stream: IO[bytes]) -> None:
    with builtins.open(path, "rb") as f:
        shutil.copyfileobj(f, stream)


def _temp_root() -> str:
    """The directory temporary files go to, looked up on each call (TMPDIR, TEMP, TMP, then the
    system's): tempfile's own choice is made once per process."""
    for var in ("TMPDIR", "TEMP", "TMP"):
        d = os.environ.get(var)
        if d and os.path.isdir(d):
            return d
    return tempfile.gettempdir()


class _private_dir:
    """A directory of this process's own (mode 0700) inside `parent` (by default the
    temporary directory), removed with everything in it when the block ends, however it ends."""

    def __init__(self, prefix: str, parent: Optional[PathArg] = None) -> None:
        self._prefix, self._parent = prefix, parent

    def __enter__(self) -> str:
        parent = _temp_root() if self._parent is None else os.fsdecode(self._parent)
        self.path = tempfile.mkdtemp(prefix=self._prefix, dir=parent)
        return self.path

    def __exit__(self, *exc: object) -> None:
        shutil.rmtree(self.path, ignore_errors=True)


def _sync_file(path: PathArg) -> None:
    """Makes a written file (or a directory's entries) durable; where the system cannot open
    the one or the other for that (a directory on Windows), nothing is done."""
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        return
    try:
        os.fsync(fd)
    except OSError:
        pass
    finally:
        os.close(fd)


def _write_to_stream(stream: IO[bytes], prefix: str, file_name: str,
                     write: Callable[[str], Any]) -> None:
    """Has `write(path)` write a file named `file_name` in a private temporary directory, then
    copies the file's bytes to `stream`: the engine writes files with seeks, not streams."""
    with _private_dir(prefix) as work:
        temp = os.path.join(work, file_name)
        write(temp)
        _copy_to_stream(temp, stream)
