"""K's two- and three-dimensional geometry for NumPy arrays.

Matrices are float64 arrays of shape (3, 3) or (4, 4) holding row-vector transforms: a point is
a row on the left of the matrix, p' = p·M, and the transform that applies A first and B after it
is A·B (``concat(a, b)``). 3x3 builders take degrees, 4x4 ones radians. Points are the rows of
(n, 2), (n, 3) or (n, 4) float64 arrays; every function over points takes the whole array in one
call and runs without the GIL. Results are K's, bit for bit the same as K's C and C++ faces give
on every platform.

A failure raises :class:`KError` with K's code and the text of the report K made for it. K reports
to its host's utility library; in this package that is the stand-in bundled with it, whose
journal kgeom empties into each KError it raises.
"""

from fractions import Fraction
from typing import NamedTuple, Tuple, Union

import numpy.typing as npt

from . import _kgeom
from ._kgeom import (
    KError,
    Layer2D,
    Layer3D,
    axis_angle_to_euler_xyz,
    best_ratio,
    clip_polygon,
    clip_segment,
    concat,
    convex_hull,
    determinant,
    distance_to_line,
    euler_xyz,
    identity3,
    identity4,
    invert,
    is_convex,
    is_quad_edge_on,
    look_at,
    matrix3_to_matrix4,
    matrix_to_quaternion,
    perspective4,
    plane_of,
    points_in_polygon,
    quaternion_to_matrix,
    ratio_add,
    ratio_div,
    ratio_mul,
    ratio_sub,
    ray_hit,
    rotate3,
    rotate4,
    rotate4_xyz,
    scale3,
    scale4,
    signed_area,
    skew3,
    slerp,
    to_screen,
    transform_points,
    translate3,
    translate4,
)

Triple = Tuple[float, float, float]


class Decomposition(NamedTuple):
    """An affine 4x4 matrix taken apart; rotation in radians."""

    translation: Triple
    scale: Triple
    shear: Triple
    rotation: Triple


def decompose(matrix: npt.ArrayLike, order: str = "xyz") -> Decomposition:
    """Translation, scale, shear and rotation of an affine 4x4 matrix.

    The rotation's order is 'xyz' (M = Rz·Ry·Rx) or 'zyx' (M = Rx·Ry·Rz). The shears are plain
    dot products of the rows, not divided by a scale; a mirrored frame comes out with all three
    scales negated. A projective matrix raises KError 4360.
    """
    return Decomposition(*_kgeom.decompose(matrix, order))


FixedValue = Union[Fraction, int, float]

_FIXED_ONE = 65536


def _fixed_raw(value: FixedValue, name: str) -> int:
    raw = Fraction(value) * _FIXED_ONE
    if raw.denominator != 1 or not -(2**31) <= raw.numerator < 2**31:
        raise ValueError(f"{name} = {value!r} is not a 16.16 fixed-point value")
    return raw.numerator


def fixed_mul(a: FixedValue, b: FixedValue) -> Fraction:
    """a·b in 16.16 fixed point, as K's 32-bit arithmetic gives it.

    a and b must be exact 16.16 values (multiples of 1/65536 in [-32768, 32768)); the product
    is exact when the operands' trailing zero bits allow it, else both lose their low 8 bits
    first. Overflow is caught only when the wrapped product changes sign, which gives -32768.
    """
    return Fraction(_kgeom.fixed_mul_raw(_fixed_raw(a, "a"), _fixed_raw(b, "b")), _FIXED_ONE)


def fixed_div(a: FixedValue, b: FixedValue) -> Fraction:
    """a/b in 16.16 fixed point, truncated; b = 0 or a quotient out of range gives -32768."""
    return Fraction(_kgeom.fixed_div_raw(_fixed_raw(a, "a"), _fixed_raw(b, "b")), _FIXED_ONE)


__all__ = [
    "Decomposition",
    "KError",
    "Layer2D",
    "Layer3D",
    "axis_angle_to_euler_xyz",
    "best_ratio",
    "clip_polygon",
    "clip_segment",
    "concat",
    "convex_hull",
    "decompose",
    "determinant",
    "distance_to_line",
    "euler_xyz",
    "fixed_div",
    "fixed_mul",
    "identity3",
    "identity4",
    "invert",
    "is_convex",
    "is_quad_edge_on",
    "look_at",
    "matrix3_to_matrix4",
    "matrix_to_quaternion",
    "perspective4",
    "plane_of",
    "points_in_polygon",
    "quaternion_to_matrix",
    "ratio_add",
    "ratio_div",
    "ratio_mul",
    "ratio_sub",
    "ray_hit",
    "rotate3",
    "rotate4",
    "rotate4_xyz",
    "scale3",
    "scale4",
    "signed_area",
    "skew3",
    "slerp",
    "to_screen",
    "transform_points",
    "translate3",
    "translate4",
]
