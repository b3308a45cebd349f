"""Draws the home screen's world-map backgrounds as fields of dots from land_bands.txt.

Usage: generate_worldmaps.py <land_bands.txt> <output folder>
Writes worldmap_bg_{desktop,portrait}_{dark,light}.svg.
"""
import sys
from pathlib import Path

STEP = 2.5  # degrees between dots
TOP, BOTTOM = 87.5, -57.5
# Dot colour and opacity of each theme: a faint mark on the page background.
THEMES = {"dark": ("#FFFFFF", 0.08), "light": ("#2A241F", 0.09)}
# The part of the world each shape shows (west, east longitude) and its aspect (width / height),
# padded above and below the land.
SHAPES = {"desktop": ((-180.0, 180.0), 16 / 10), "portrait": ((-30.0, 70.0), 9 / 16)}


def read_bands(path):
    bands = []
    for line in Path(path).read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        top, *ranges = line.split()
        spans = []
        for item in ranges:
            west, east = item.split("..")
            spans.append((float(west), float(east)))
        bands.append((float(top), spans))
    return bands


def is_land(bands, lat, lon):
    for top, spans in bands:
        if top - 5 < lat <= top:
            return any(west <= lon <= east for west, east in spans)
    return False


def dots(bands, west, east):
    lat = TOP
    while lat >= BOTTOM:
        lon = west + STEP / 2
        while lon < east:
            if is_land(bands, lat, lon):
                yield lon, lat
            lon += STEP
        lat -= STEP


def svg(bands, shape, theme):
    (west, east), aspect = SHAPES[shape]
    colour, opacity = THEMES[theme]
    width = east - west
    land_height = TOP - BOTTOM + STEP
    height = max(land_height, width / aspect)
    top = TOP + STEP / 2 + (height - land_height) / 2
    circles = "".join(
        f'<circle cx="{lon - west:.2f}" cy="{top - lat:.2f}" r="{STEP * 0.3:.2f}"/>'
        for lon, lat in dots(bands, west, east))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {width:.2f} {height:.2f}" '
            f'width="{width * 8:.0f}" height="{height * 8:.0f}">'
            f'<g fill="{colour}" fill-opacity="{opacity}">{circles}</g></svg>\n')


def main():
    bands = read_bands(sys.argv[1])
    out = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for shape in SHAPES:
        for theme in THEMES:
            (out / f"worldmap_bg_{shape}_{theme}.svg").write_text(svg(bands, shape, theme))


if __name__ == "__main__":
    main()
