#!/usr/bin/env python3
"""Writes a copy of a TrueType font under one family name.

Each weight of a family is a file of its own, and many name their weight into the family ("Geist
Medium"); the font database would then list one family per weight. This names every file by its
typographic family with the weight as its style, so that "Geist" or "Shabnam" finds every weight.
It also lets the Persian screens' family "Shabnam" be Vazirmatn (SIL Open Font License, no
reserved name). The glyphs and every other table are copied unchanged; the checksums are made
again.

Usage: rename_font_family.py FAMILY INPUT OUTPUT
"""

import os
import struct
import sys



class FontError(Exception):
    pass


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}L", data)) & 0xFFFFFFFF


def read_tables(font):
    if len(font) < 12:
        raise FontError("too short for a font")
    version, count = struct.unpack(">LH", font[:6])
    if version not in (0x00010000, 0x74727565):
        raise FontError("not a TrueType font")
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sLLL", font[12 + 16 * i:28 + 16 * i])
        if offset + length > len(font):
            raise FontError(f"table {tag!r} runs past the end")
        tables[tag] = font[offset:offset + length]
    return version, tables


def decode(platform, raw):
    return raw.decode("utf-16-be" if platform in (0, 3) else "latin-1")


def encode(platform, text):
    return text.encode("utf-16-be" if platform in (0, 3) else "latin-1")


def renamed_names(table, family):
    fmt, count, storage = struct.unpack(">HHH", table[:6])
    if fmt != 0:
        raise FontError("name table format 1 is not handled")
    records = []
    for i in range(count):
        platform, encoding, language, name_id, length, offset = struct.unpack(
            ">HHHHHH", table[6 + 12 * i:18 + 12 * i])
        records.append([platform, encoding, language, name_id,
                        decode(platform, table[storage + offset:storage + offset + length])])
    by_id = {}
    for record in records:
        by_id.setdefault(record[3], record[4])
    old = by_id.get(16) or by_id.get(1)
    style = by_id.get(17) or by_id.get(2)
    if not old or not style:
        raise FontError("the font names no family or no style")
    full = family if style == "Regular" else f"{family} {style}"
    names = {1: family, 16: family, 2: style, 17: style, 4: full,
             6: f"{family}-{style}".replace(" ", "")}
    for record in records:
        if record[3] in names:
            record[4] = names[record[3]]
        elif record[3] == 3:
            record[4] = record[4].replace(old, family)
    strings, packed = b"", []
    for platform, encoding, language, name_id, text in records:
        raw = encode(platform, text)
        packed.append(struct.pack(">HHHHHH", platform, encoding, language, name_id, len(raw),
                                  len(strings)))
        strings += raw
    return struct.pack(">HHH", 0, count, 6 + 12 * count) + b"".join(packed) + strings


def write_font(version, tables):
    tags = sorted(tables)
    count = len(tags)
    power = 1 << (count.bit_length() - 1)
    header = struct.pack(">LHHHH", version, count, power * 16, power.bit_length() - 1,
                         count * 16 - power * 16)
    offset = 12 + 16 * count
    directory, body, offsets = b"", b"", {}
    for tag in tags:
        data = tables[tag]
        offsets[tag] = offset + len(body)
        directory += struct.pack(">4sLLL", tag, checksum(data), offsets[tag], len(data))
        body += data + b"\0" * (-len(data) % 4)
    return header + directory + body, offsets


def rename(font, family):
    version, tables = read_tables(font)
    if b"name" not in tables or b"head" not in tables:
        raise FontError("the font has no name or head table")
    tables[b"name"] = renamed_names(tables[b"name"], family)
    head = bytearray(tables[b"head"])
    head[8:12] = b"\0\0\0\0"
    tables[b"head"] = bytes(head)
    written, offsets = write_font(version, tables)
    out = bytearray(written)
    adjustment = (0xB1B0AFBA - checksum(bytes(out))) & 0xFFFFFFFF
    out[offsets[b"head"] + 8:offsets[b"head"] + 12] = struct.pack(">L", adjustment)
    return bytes(out)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    family, source, target = sys.argv[1:]
    try:
        with open(source, "rb") as f:
            font = f.read()
        result = rename(font, family)
    except (OSError, FontError, struct.error, UnicodeError) as error:
        print(f"rename_font_family: {source}: {error}", file=sys.stderr)
        return 1
    with open(target + ".tmp", "wb") as f:
        f.write(result)
    os.replace(target + ".tmp", target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
