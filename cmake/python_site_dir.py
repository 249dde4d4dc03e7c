"""Prints where the Python package goes under an install prefix, relative to the prefix, for
the interpreter running this script: the directory of its package path that lies inside the
prefix (the shortest, so /usr gives lib/python3/dist-packages rather than local/...), else the
directory its own install scheme uses there. A second line "unsearched" says the interpreter
does not search that directory, so the install can say so.
    python3 python_site_dir.py PREFIX"""

import os
import sys
import sysconfig

prefix = os.path.realpath(sys.argv[1])
inside = []
for entry in sys.path:
    if not entry or not entry.rstrip("/").endswith(("site-packages", "dist-packages")):
        continue
    real = os.path.realpath(entry)
    if os.path.commonpath([real, prefix]) == prefix and real != prefix:
        inside.append(os.path.relpath(real, prefix))
if inside:
    print(min(inside, key=lambda p: len(p.split(os.sep))))
else:
    # Debian's interpreters keep packages in lib/python3/dist-packages of any prefix.
    scheme = "deb_system" if "deb_system" in sysconfig.get_scheme_names() else "posix_prefix"
    if os.name == "nt":
        scheme = "nt"
    path = sysconfig.get_path("purelib", scheme, vars={"base": prefix, "platbase": prefix})
    print(os.path.relpath(path, prefix))
    print("unsearched")
