#!/usr/bin/env python3
"""kgeom against what a Python user would otherwise pick: NumPy's @ for point maps, Shapely for
hulls, point in polygon, clipping and area. Prints a Markdown table of median times.

Run from a K tree with the module built (scripts/test builds it in build/release/python):
    PYTHONPATH=build/release/python python3 python/bench/bench.py
"""

import argparse
import pathlib
import subprocess
import sys
import sysconfig
import tempfile
import timeit

import numpy as np
from shapely import vectorized
from shapely.geometry import MultiPoint, Polygon

import kgeom

RNG = np.random.default_rng(2026)
HERE = pathlib.Path(__file__).resolve().parent


def median_seconds(call, repeat, number=1):
    times = timeit.repeat(call, repeat=repeat, number=number)
    return sorted(times)[len(times) // 2] / number


def star(n, inner=0.6):
    angles = np.linspace(0, 2 * np.pi, n, endpoint=False)
    radii = np.where(np.arange(n) % 2 == 0, 1.0, inner)
    return np.column_stack([radii * np.cos(angles), radii * np.sin(angles)])


def build_bare():
    """The bare pybind11 module, compiled into a temporary folder."""
    folder = pathlib.Path(tempfile.mkdtemp())
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    subprocess.run(
        ["c++", "-O2", "-shared", "-fPIC", "-std=c++17", f"-I{sysconfig.get_paths()['include']}",
         str(HERE / "bare.cpp"), "-o", str(folder / f"bare{suffix}")], check=True)
    sys.path.insert(0, str(folder))
    import bare

    return bare


def rows(quick):
    n = 100_000 if quick else 1_000_000
    repeat = 5 if quick else 11
    points2 = RNG.uniform(-1, 1, (n, 2))
    points3 = RNG.uniform(-1, 1, (n, 3))
    m3 = kgeom.translate3(kgeom.rotate3(kgeom.scale3(kgeom.identity3(), 1.5, 0.5), 30), 4, 5)
    m4 = kgeom.translate4(kgeom.rotate4_xyz(kgeom.identity4(), 0.1, 0.2, 0.3), 0, 0, 5)
    m4 = kgeom.perspective4(m4, 800)
    a2, t2 = m3[:2, :2].copy(), m3[2, :2].copy()

    def numpy_4x4():
        q = points3 @ m4[:3] + m4[3]
        return q[:, :3] / q[:, 3:]

    # Mapped again and again in place by a rotation, the points keep their size.
    scratch = points2.copy()
    turn = kgeom.rotate3(kgeom.identity3(), 30)
    yield (f"map {n:,} points, 3x3 affine", lambda: kgeom.transform_points(m3, points2),
           "NumPy p @ A + t", lambda: points2 @ a2 + t2, repeat)
    yield (f"map {n:,} points in place, 3x3", lambda: kgeom.transform_points(turn, scratch,
                                                                            inplace=True),
           "NumPy p @= A", lambda: np.matmul(scratch, turn[:2, :2], out=scratch), repeat)
    yield (f"map {n:,} points, 4x4 with divide", lambda: kgeom.transform_points(m4, points3),
           "NumPy (p @ M + t), divide", numpy_4x4, repeat)

    cloud = RNG.normal(size=(n, 2))
    yield (f"convex hull of {n:,} points", lambda: kgeom.convex_hull(cloud),
           "Shapely MultiPoint(p).convex_hull", lambda: MultiPoint(cloud).convex_hull,
           max(3, repeat // 3))

    polygon = star(1000)
    shape = Polygon(polygon)
    queries = RNG.uniform(-1.1, 1.1, (n, 2))
    yield (f"point in a 1,000-vertex polygon, {n:,} queries",
           lambda: kgeom.points_in_polygon(queries, polygon),
           "shapely.vectorized.contains",
           lambda: vectorized.contains(shape, queries[:, 0], queries[:, 1]), max(3, repeat // 3))

    angles = np.linspace(0, 2 * np.pi, 64, endpoint=False)
    window = np.column_stack([0.8 * np.cos(angles) + 0.2, 0.8 * np.sin(angles)])
    window_shape = Polygon(window)
    yield ("clip a 1,000-vertex polygon by a convex 64-gon",
           lambda: kgeom.clip_polygon(polygon, window),
           "Shapely intersection", lambda: shape.intersection(window_shape), repeat * 20)
    yield ("area of a 1,000-vertex polygon", lambda: kgeom.signed_area(polygon),
           "Shapely area", lambda: shape.area, repeat * 200)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="100,000 points instead of 1M")
    args = parser.parse_args()
    print("| row | kgeom | the other | the other's time | kgeom / other |")
    print("|---|---|---|---|---|")
    for name, ours, other_name, other, repeat in rows(args.quick):
        k, o = median_seconds(ours, repeat), median_seconds(other, repeat)
        print(f"| {name} | {k * 1e3:.3f} ms | {other_name} | {o * 1e3:.3f} ms | {k / o:.2f} |")

    bare = build_bare()
    quad = np.array([[0, 0], [4, 0], [4, 3], [0, 3]], dtype=float)
    number = 200_000
    k = median_seconds(lambda: kgeom.signed_area(quad), 7, number)
    b = median_seconds(lambda: bare.area(quad), 7, number)
    nothing = median_seconds(bare.nothing, 7, number)
    print(f"| one small call: signed_area of a quad | {k * 1e9:.0f} ns | bare pybind11 call, same "
          f"argument | {b * 1e9:.0f} ns | {k / b:.2f} |")
    print(f"\n(a pybind11 call with no argument: {nothing * 1e9:.0f} ns)")


if __name__ == "__main__":
    main()
