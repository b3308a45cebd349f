#!/usr/bin/env python3
"""Writes a rule-set set: one .srs file per rule list and the set's MANIFEST.

A rule-set file is the three bytes "SRS", a format version byte, then a zlib stream whose
inflated body starts with the rule count (unsigned LEB128) followed by the rules. Each rule here
is a kind byte (0: domain suffix, 1: IP range) and its text, length-prefixed (LEB128).

  generate_rulesets.py --out DIR --version 2025-01-15 LIST.json...

Each LIST.json is {"name": "ads.srs", "rules": [["domain", "ads.example"], ["ip", "10.0.0.0/8"]]}.
The MANIFEST lists the files in the order given, with their SHA-256 and size. Output is
byte-for-byte the same for the same input.
"""

import argparse
import hashlib
import json
import os
import sys
import zlib

KINDS = {"domain": 0, "ip": 1}


def uvarint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def encode_rules(rules):
    body = bytearray(uvarint(len(rules)))
    for kind, text in rules:
        if kind not in KINDS:
            raise ValueError(f"unknown rule kind {kind!r}")
        data = text.encode("utf-8")
        body += bytes([KINDS[kind]]) + uvarint(len(data)) + data
    return bytes(body)


def ruleset_file(rules, format_version=1):
    return b"SRS" + bytes([format_version]) + zlib.compress(encode_rules(rules), 9)


def write_whole(path, data):
    temp = path + ".tmp"
    with open(temp, "wb") as out:
        out.write(data)
    os.replace(temp, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("lists", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    files = []
    for list_path in args.lists:
        with open(list_path, encoding="utf-8") as source:
            spec = json.load(source)
        name = spec["name"]
        if "/" in name or "\\" in name or not name.endswith(".srs"):
            raise ValueError(f"{list_path}: {name!r} is not a plain .srs name")
        if not spec["rules"]:
            raise ValueError(f"{list_path}: a rule list needs at least one rule")
        data = ruleset_file(spec["rules"])
        write_whole(os.path.join(args.out, name), data)
        files.append({"name": name, "sha256": hashlib.sha256(data).hexdigest(), "size": len(data)})
    manifest = {"schema": 1, "version": args.version, "fetched_at": None, "files": files}
    write_whole(os.path.join(args.out, "MANIFEST"),
                (json.dumps(manifest, indent=2) + "\n").encode("utf-8"))


if __name__ == "__main__":
    try:
        main()
    except (OSError, ValueError, KeyError) as error:
        print(f"generate_rulesets: {error}", file=sys.stderr)
        sys.exit(1)
