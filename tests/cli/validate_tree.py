"""Checks every JSON file of a bank tree against the JSON Schemas of docs/tree.

usage: validate_tree.py SCHEMA_DIR TREE_DIR
Prints one line per file that does not validate and exits with status 1 when there is one.
"""
import json
import os
import sys

import jsonschema

schema_dir, tree = sys.argv[1], sys.argv[2]
schemas = {}
for name in os.listdir(schema_dir):
    with open(os.path.join(schema_dir, name), encoding="utf-8") as f:
        schemas[name] = json.load(f)
store = {s["$id"]: s for s in schemas.values()}


def validator(name):
    schema = schemas[name]
    resolver = jsonschema.RefResolver(base_uri=schema["$id"], referrer=schema, store=store)
    cls = jsonschema.validators.validator_for(schema)
    cls.check_schema(schema)
    return cls(schema, resolver=resolver)


kinds = {
    "bank.json": validator("bank.schema.json"),
    "presets": validator("preset.schema.json"),
    "instruments": validator("instrument.schema.json"),
    "samples": validator("sample.schema.json"),
}
bad = 0
checked = 0
for folder, _, files in os.walk(tree):
    for name in sorted(files):
        if not name.endswith(".json"):
            continue
        path = os.path.join(folder, name)
        rel = os.path.relpath(path, tree)
        kind = "bank.json" if rel == "bank.json" else rel.split(os.sep)[0]
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        errors = list(kinds[kind].iter_errors(doc))
        checked += 1
        for e in errors:
            bad += 1
            print(f"{rel}: {'/'.join(str(p) for p in e.path)}: {e.message}")
print(f"checked {checked} files")
sys.exit(1 if bad else 0)
