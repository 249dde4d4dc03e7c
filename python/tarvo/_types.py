"""Type names the package's signatures share."""

from __future__ import annotations

import os
from typing import Callable, Union

#: A path as the calls take it: str, bytes or any os.PathLike.
PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

#: A progress callback: called with (done, total) after each unit of work (a file).
Progress = Callable[[int, int], None]
