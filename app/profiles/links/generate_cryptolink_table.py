#!/usr/bin/env python3
"""Writes the C++ source that carries the key of encrypted subscription links.

The key is never written whole: it is split into a 64-byte table and an index constant, and
buildCryptolinkKey (cryptolink_key.cpp) puts it back together at run time. The index holds a start
position and an odd stride; key byte i is table[p] XOR table[(p + 32) % 64] with
p = (start + i * stride) % 64. A random mask fills the other half of each pair.
"""

import argparse
import pathlib
import re
import secrets
import sys

TABLE_SIZE = 64
KEY_SIZE = 32


def split_key(key: bytes) -> tuple[list[int], int]:
    start = secrets.randbelow(TABLE_SIZE)
    stride = 2 * secrets.randbelow(TABLE_SIZE // 2) + 1
    mask = secrets.token_bytes(KEY_SIZE)
    table = [0] * TABLE_SIZE
    for i in range(KEY_SIZE):
        p = (start + i * stride) % TABLE_SIZE
        table[p] = mask[i]
        table[(p + KEY_SIZE) % TABLE_SIZE] = key[i] ^ mask[i]
    return table, (stride << 8) | start


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--key-file", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    text = pathlib.Path(args.key_file).read_text(encoding="ascii").strip()
    if not re.fullmatch(r"[0-9a-fA-F]{64}", text):
        print(f"{args.key_file}: the key must be 64 hex digits", file=sys.stderr)
        return 1
    table, index = split_key(bytes.fromhex(text))
    rows = ",\n".join(
        "    " + ", ".join(f"0x{b:02x}" for b in table[row:row + 8])
        for row in range(0, TABLE_SIZE, 8))
    source = f"""// Written by the build from VESK_CRYPTOLINK_KEY_FILE; never committed.
#include "profiles/links/cryptolink_key.h"

namespace vesk::profiles {{
namespace {{

constexpr unsigned char kTable[{TABLE_SIZE}] = {{
{rows}}};
constexpr std::uint32_t kIndex = 0x{index:04x};

}}  // namespace

CryptolinkKeyTable appCryptolinkKeyTable() {{ return CryptolinkKeyTable{{kTable, kIndex}}; }}

}}  // namespace vesk::profiles
"""
    out = pathlib.Path(args.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(source, encoding="ascii")
    return 0


if __name__ == "__main__":
    sys.exit(main())
