"""The package as a whole: its modules import one another in one direction only, and the
library finder names every place it looked when it finds nothing."""

import ast
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import tarvo
from tarvo import _finder

PACKAGE = Path(tarvo.__file__).parent


def _is_type_checking_block(node):
    return isinstance(node, ast.If) and "TYPE_CHECKING" in ast.unparse(node.test)


def _sibling_imports(tree):
    """The package modules a module imports when it runs (at the top or inside functions;
    imports made only for the type checker are left out)."""
    found = set()
    stack = list(tree.body)
    while stack:
        node = stack.pop()
        if _is_type_checking_block(node):
            stack.extend(node.orelse)
            continue
        if isinstance(node, ast.ImportFrom) and node.level == 1:
            if node.module:
                found.add(node.module)
            else:
                found.update(alias.name for alias in node.names)
        stack.extend(ast.iter_child_nodes(node))
    return found - {"_install"}  # written by the install, imports nothing


def test_the_package_has_no_import_circle():
    graph = {p.stem: _sibling_imports(ast.parse(p.read_text()))
             for p in PACKAGE.glob("*.py")}
    assert {m for deps in graph.values() for m in deps} <= set(graph)
    # Depth-first search: a module met again while still on the path closes a circle.
    done, path = set(), []

    def visit(module):
        if module in path:
            raise AssertionError("import circle: " + " -> ".join(path[path.index(module):]
                                                                 + [module]))
        if module in done:
            return
        path.append(module)
        for dep in sorted(graph[module]):
            visit(dep)
        path.pop()
        done.add(module)

    for module in sorted(graph):
        visit(module)


def test_a_library_not_found_names_every_place(monkeypatch, tmp_path):
    missing = _finder.Library("tarvo_no_such_library", "TARVO_NO_SUCH_LIBRARY")
    monkeypatch.delenv(missing.env, raising=False)
    with pytest.raises(OSError) as e:
        _finder.load(missing, beside=[str(tmp_path)])
    message = str(e.value)
    assert "set TARVO_NO_SUCH_LIBRARY to its path" in message
    for place in _finder.candidates(missing, beside=[str(tmp_path)]):
        assert place in message
    assert f"{tmp_path}{os.sep}libtarvo_no_such_library.so.1 (no such file)" in message
    monkeypatch.setenv(missing.env, str(tmp_path / "given.so"))
    with pytest.raises(OSError) as e:
        _finder.load(missing)
    assert str(e.value).endswith(f"Looked at: {tmp_path / 'given.so'} (no such file)")


def test_the_companion_library_is_looked_for_beside_tarvo32(monkeypatch):
    monkeypatch.delenv(_finder.TARVOKIT.env, raising=False)
    beside = os.path.dirname(tarvo.library_path)
    places = _finder.candidates(_finder.TARVOKIT, beside=[beside])
    assert places[0] == os.path.join(beside, _finder.TARVOKIT.file_names[0])


def _public_members(cls):
    """The public methods and properties of a class of the package (those of object and of
    the standard library's bases are theirs to document)."""
    for klass in cls.__mro__:
        if not klass.__module__.startswith("tarvo"):
            continue
        for name, member in vars(klass).items():
            if name.startswith("_") or not (callable(member) or isinstance(member, property)):
                continue
            if isinstance(member, type):
                continue
            yield f"{cls.__name__}.{name}", member


def test_every_public_name_has_a_docstring():
    missing = []
    for name in tarvo.__all__:
        value = getattr(tarvo, name)
        if not (callable(value) or isinstance(value, type)):
            continue  # tables (GENERATORS, INFO_ITEMS, ...) and the library path
        if not (value.__doc__ or "").strip():
            missing.append(name)
        if isinstance(value, type):
            for member_name, member in _public_members(value):
                if not (getattr(member, "__doc__", None) or "").strip():
                    missing.append(member_name)
    assert sorted(set(missing)) == []
    assert ".code" in tarvo.TarvoError.__doc__ or "`code`" in tarvo.TarvoError.__doc__


def test_the_package_passes_mypy_strict(tmp_path):
    """The package's type hints hold (`mypy --strict`, as pyproject.toml configures it, for
    Python 3.9 and later)."""
    python_dir = PACKAGE.parent
    done = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--cache-dir",
                           str(tmp_path / "cache"), "--config-file",
                           str(python_dir / "pyproject.toml")],
                          cwd=python_dir, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr


def _readme_python_examples():
    readme = (PACKAGE.parent.parent / "README.md").read_text()
    section = readme[readme.index("\n## Python\n"):]
    section = section[:section.index("\n## ", 1)]
    blocks, current = [], []
    for line in section.split("\n") + [""]:
        if line.startswith("    ") or (current and not line.strip()):
            current.append(line[4:])
            continue
        if current:
            blocks.append("\n".join(current).strip() + "\n")
        current = []
    examples = []
    for block in blocks:
        try:
            compile(block, "README.md", "exec")
        except SyntaxError:
            continue  # a shell command
        if "tarvo." in block:
            examples.append(block)
    return examples


def test_the_readme_python_examples_run(small_bank, tmp_path, monkeypatch):
    examples = _readme_python_examples()
    assert len(examples) >= 2
    monkeypatch.chdir(tmp_path)
    shutil.copy(small_bank, tmp_path / "bank.sf2")
    for example in examples:
        exec(compile(example, "README.md", "exec"), {})
    with tarvo.open(tmp_path / "copy.sf2") as copy:
        assert copy.instruments["Piano"].splits[1].generators["initialFilterFc"] == 6000
