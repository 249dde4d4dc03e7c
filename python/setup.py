"""The one step pyproject.toml cannot say: with TARVO_PREFIX set while building, the prefix of
the libraries and the tool is recorded in the package (tarvo/_install.py), where the package
looks after its own directory."""

import os

from setuptools import setup
from setuptools.command.build_py import build_py


class BuildWithPrefix(build_py):
    def run(self) -> None:
        super().run()
        prefix = os.environ.get("TARVO_PREFIX")
        record = os.path.join(self.build_lib, "tarvo", "_install.py")
        if not prefix:
            if os.path.exists(record):  # left by an earlier build in the same directory
                os.remove(record)
            return
        prefix = os.path.abspath(prefix)
        with open(record, "w", encoding="utf-8") as f:
            f.write("# Written by the build: the prefix of the libraries and the tool.\n"
                    f"PREFIX = {prefix!r}\n"
                    f"PREFIX_LIBDIR = {os.path.join(prefix, 'lib')!r}\n"
                    f"PREFIX_BINDIR = {os.path.join(prefix, 'bin')!r}\n")


setup(cmdclass={"build_py": BuildWithPrefix})
