#!/usr/bin/env python3
"""Draws app_icon.ico: a rounded square with a blue-to-teal gradient and a white V, at the nine
sizes of the icon group (32-bit images; the 256-pixel one PNG-compressed)."""
import struct
import zlib

SIZES = [16, 20, 24, 32, 40, 48, 64, 128, 256]
SAMPLES = 4  # per axis, for anti-aliasing


def inside_rounded_square(x, y):
    # Unit coordinates: square 0.03..0.97 with corner radius 0.19.
    lo, hi, r = 0.03, 0.97, 0.19
    if x < lo or x > hi or y < lo or y > hi:
        return False
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_polygon(x, y, points):
    result = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


V_SHAPE = [(0.23, 0.27), (0.41, 0.27), (0.50, 0.58), (0.59, 0.27), (0.77, 0.27), (0.57, 0.77),
           (0.43, 0.77)]
TOP, BOTTOM = (0x1D, 0x4E, 0xD8), (0x0F, 0x76, 0x6E)


def render(size):
    """Rows top to bottom of (r, g, b, a)."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            shape = mark = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if inside_rounded_square(x, y):
                        shape += 1
                        if inside_polygon(x, y, V_SHAPE):
                            mark += 1
            n = SAMPLES * SAMPLES
            t = (py + 0.5) / size
            base = [round(TOP[k] + (BOTTOM[k] - TOP[k]) * t) for k in range(3)]
            if shape == 0:
                row.append((0, 0, 0, 0))
                continue
            w = mark / shape
            color = [round(base[k] * (1 - w) + 255 * w) for k in range(3)]
            row.append((color[0], color[1], color[2], round(255 * shape / n)))
        rows.append(row)
    return rows


def dib(size, rows):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)  # the alpha channel does the masking
    return header + pixels + mask


def png(size, rows):
    raw = b''.join(b'\x00' + b''.join(bytes(p) for p in row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png(size, rows) if size == 256 else dib(size, rows)))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size == 256 else size
        out += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(data for _, data in images)
    with open('app_icon.ico', 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
