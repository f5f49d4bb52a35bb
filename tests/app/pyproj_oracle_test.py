"""Every coordinate text vantrel-cli writes for a projected layer is the one pyproj gives.

pyproj is PROJ's own Python binding, reached here without any of the converter's code: the
layers are written by this script, their .prj is the text pyproj exports as ESRI WKT (as GDAL
writes a .prj), and each vertex is transformed by a pyproj Transformer from that text to
WGS 84 longitude/latitude, then printed with six decimals. The converter's document, rings as
stored, must hold the very same texts, vertex for vertex.

    python3 pyproj_oracle_test.py VANTREL_CLI WORK_DIR

Exit 0 when every text agrees, 1 when one does not, 77 when pyproj is not installed.
"""
import math
import os
import random
import struct
import subprocess
import sys

try:
    import pyproj
except ImportError:
    print("pyproj is not installed (Debian: python3-pyproj)")
    sys.exit(77)


def write_polygons(base, rings_of_features):
    """Writes base.shp/.shx/.dbf: one polygon record per feature, each a list of closed rings."""
    records = []
    for rings in rings_of_features:
        points = [p for ring in rings for p in ring]
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        parts, at = [], 0
        for ring in rings:
            parts.append(at)
            at += len(ring)
        body = struct.pack("<i4d2i", 5, min(xs), min(ys), max(xs), max(ys), len(rings), len(points))
        body += struct.pack("<%di" % len(parts), *parts)
        body += b"".join(struct.pack("<2d", x, y) for x, y in points)
        records.append(body)
    everything = [p for rings in rings_of_features for ring in rings for p in ring]
    box = (min(p[0] for p in everything), min(p[1] for p in everything),
           max(p[0] for p in everything), max(p[1] for p in everything))

    def header(length_bytes):
        return (struct.pack(">7i", 9994, 0, 0, 0, 0, 0, length_bytes // 2) +
                struct.pack("<2i", 1000, 5) + struct.pack("<4d", *box) + struct.pack("<4d", 0, 0, 0, 0))

    shp = b"".join(struct.pack(">2i", i + 1, len(r) // 2) + r for i, r in enumerate(records))
    with open(base + ".shp", "wb") as f:
        f.write(header(100 + len(shp)) + shp)
    index, offset = b"", 100
    for r in records:
        index += struct.pack(">2i", offset // 2, len(r) // 2)
        offset += 8 + len(r)
    with open(base + ".shx", "wb") as f:
        f.write(header(100 + len(index)) + index)
    # A table of one numeric field, ID.
    count = len(records)
    dbf = struct.pack("<4BIHH20x", 3, 124, 1, 1, count, 32 + 32 + 1, 1 + 10)
    dbf += b"ID".ljust(11, b"\0") + b"N" + b"\0" * 4 + bytes([10, 0]) + b"\0" * 14 + b"\r"
    dbf += b"".join(b" " + str(i + 1).rjust(10).encode() for i in range(count)) + b"\x1a"
    with open(base + ".dbf", "wb") as f:
        f.write(dbf)


def buildings(centre_x, centre_y, unit, count, spread, rng):
    """count buildings of a few metres (in units of `unit` metres) over spread metres around the centre."""
    features = []
    for _ in range(count):
        x0 = centre_x + rng.uniform(-spread, spread) / unit
        y0 = centre_y + rng.uniform(-spread, spread) / unit
        w, h = rng.uniform(6, 30) / unit, rng.uniform(6, 30) / unit
        angle = rng.uniform(-0.4, 0.4)
        c, s = math.cos(angle), math.sin(angle)
        if rng.random() < 0.5:
            corners = [(0, 0), (0, h), (w, h), (w, 0)]
        else:
            corners = [(0, 0), (0, h), (w / 2, h), (w / 2, h / 2), (w, h / 2), (w, 0)]
        ring = [(x0 + a * c - b * s, y0 + a * s + b * c) for a, b in corners]
        ring.append(ring[0])
        features.append([ring])
    return features


# (what, EPSG code, .prj text or None for pyproj's ESRI WKT, centre in degrees, spread in metres)
LAYERS = [
    ("WGS 84 / UTM 32N", 32632, None, (10.0, 53.55), 20000),
    ("British National Grid, England", 27700, None, (-1.89, 52.48), 20000),
    # Off Cornwall, across the edge of the area where PROJ takes its Great Britain way.
    ("British National Grid, off the coast", 27700, None, (-6.6, 49.9), 60000),
    ("British National Grid, read through PROJ's database", 27700, "integers", (-0.12, 51.5), 20000),
    ("ETRS89 LAEA Europe, Prague", 3035, None, (14.42, 50.08), 20000),
    # Read through the database: a way and a ballpark one, both the same pipeline.
    ("ETRS89 LAEA Europe, read through PROJ's database", 3035, "integers", (16.37, 48.21), 20000),
    ("ETRS89 / UTM 33N", 25833, None, (13.4, 52.52), 20000),
    ("Lambert 93", 2154, None, (2.35, 48.85), 20000),
    ("NAD83 / New York Long Island (ftUS)", 2263, None, (-73.5, 40.75), 20000),
    ("NSIDC polar stereographic north, 88.5 N", 3413, None, (0.0, 88.5), 20000),
]


def main():
    cli, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    rng = random.Random(7)
    compared = 0
    failures = 0
    for what, epsg, spelling, (lon, lat), spread in LAYERS:
        crs = pyproj.CRS.from_epsg(epsg)
        prj = crs.to_wkt("WKT1_ESRI")
        if spelling == "integers":
            prj = prj.replace(".0]", "]").replace(".0,", ",")
        source = pyproj.CRS.from_wkt(prj)
        unit = source.axis_info[0].unit_conversion_factor
        to_source = pyproj.Transformer.from_crs(source.geodetic_crs, source, always_xy=True)
        centre_x, centre_y = to_source.transform(lon, lat)
        features = buildings(centre_x, centre_y, unit, 1500, spread, rng)
        base = os.path.join(work, "layer%d" % epsg + (spelling or ""))
        write_polygons(base, features)
        with open(base + ".prj", "w") as f:
            f.write(prj)
        kml = base + ".kml"
        run = subprocess.run([cli, "convert", base + ".shp", kml, "--height", "3", "--rings", "stored", "--quiet"],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print("%s: vantrel-cli failed: %s" % (what, run.stderr.strip()))
            failures += 1
            continue
        with open(kml, encoding="ascii", newline="") as f:
            got = [line.rsplit(",", 1)[0] for line in f.read().split("\r\n")
                   if line[:1] in "-0123456789" and line.count(",") == 2]
        to_wgs84 = pyproj.Transformer.from_crs(source, "EPSG:4326", always_xy=True)
        want = []
        for rings in features:
            for ring in rings:
                xs, ys = to_wgs84.transform([p[0] for p in ring], [p[1] for p in ring])
                want += ["%.6f,%.6f" % (x, y) for x, y in zip(xs, ys)]
        if len(got) != len(want):
            print("%s: %d vertices written, %d expected" % (what, len(got), len(want)))
            failures += 1
            continue
        differing = [i for i in range(len(want)) if got[i] != want[i]]
        for i in differing[:5]:
            print("%s: vertex %d is %s, pyproj gives %s" % (what, i, got[i], want[i]))
        failures += bool(differing)
        compared += 2 * len(want)
        print("%s: %d vertices, %d differ" % (what, len(want), len(differing)))
    print("%d coordinate texts compared with pyproj's" % compared)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
