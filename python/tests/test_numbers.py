from fractions import Fraction

import pytest

import kgeom


@pytest.mark.parametrize(
    "x, ratio",
    [
        (0.5, Fraction(1, 2)),
        (0.1, Fraction(13421773, 134217728)),  # 0.1 in single precision, exactly
        (-2.25, Fraction(-9, 4)),
        (2.0**30 + 5, Fraction(2**30)),  # saturates
        (1e-12, Fraction(0)),
    ],
)
def test_best_ratio(x, ratio):
    assert kgeom.best_ratio(x) == ratio


@pytest.mark.parametrize("x", [2.0**31, float("inf"), float("nan")])
def test_best_ratio_out_of_range(x):
    with pytest.raises(ValueError):
        kgeom.best_ratio(x)


def test_ratio_arithmetic():
    assert kgeom.ratio_add(Fraction(1, 2), Fraction(1, 3)) == Fraction(5, 6)
    assert kgeom.ratio_sub(1, Fraction(1, 3)) == Fraction(2, 3)
    assert kgeom.ratio_mul(Fraction(2, 3), Fraction(3, 4)) == Fraction(1, 2)
    assert kgeom.ratio_div(Fraction(2, 3), Fraction(4, 3)) == Fraction(1, 2)


def test_ratio_overflow_raises_or_approximates():
    big = Fraction(2**31 - 1, 3)
    with pytest.raises(kgeom.KError) as failure:
        kgeom.ratio_mul(big, big)
    assert failure.value.code == 4354
    assert failure.value.report != ""
    near_one = Fraction(2147483647, 2147483629)
    with pytest.raises(kgeom.KError):
        kgeom.ratio_mul(near_one, near_one)
    approximate = kgeom.ratio_mul(near_one, near_one, approximate=True)
    assert abs(approximate / (near_one * near_one) - 1) < 2**-23  # single precision first


def test_ratio_zero_denominator_and_range():
    with pytest.raises(kgeom.KError) as failure:
        kgeom.ratio_div(Fraction(1, 2), 0)
    assert failure.value.code in (4354, 4358)
    with pytest.raises(ValueError):
        kgeom.ratio_add(Fraction(2**40), 1)


def test_fixed_point():
    assert kgeom.fixed_mul(1.5, 2) == 3
    assert kgeom.fixed_mul(Fraction(1, 65536), Fraction(1, 2)) == 0  # truncated low bits
    assert kgeom.fixed_div(1, 3) == Fraction(21845, 65536)
    assert kgeom.fixed_div(1, 0) == -32768  # K's failure value
    with pytest.raises(ValueError, match="16.16"):
        kgeom.fixed_mul(Fraction(1, 3), 1)
    with pytest.raises(ValueError, match="16.16"):
        kgeom.fixed_mul(40000, 1)
