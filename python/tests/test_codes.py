"""The binding's table of result codes is the header's."""

import os
import re
from pathlib import Path

from tarvo._codes import CODES


def test_code_table_matches_sferr_header():
    header = Path(os.environ.get("TARVO_SOURCE_DIR", Path(__file__).parents[2])) / "include/tarvo/sferr.h"
    rows = re.findall(r'X\((SF_\w+), (\d+), "([^"]*)"\)', header.read_text())
    assert rows, "no codes found in sferr.h"
    assert {int(v): (n, t) for n, v, t in rows} == CODES
