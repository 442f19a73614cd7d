import numpy as np
import pytest
from hypothesis import settings

# The same examples on every run, no database left behind, and no deadline on a loaded machine.
settings.register_profile("k", derandomize=True, database=None, deadline=None)
settings.load_profile("k")


@pytest.fixture
def square():
    """The square (0, 0)-(10, 10), counter-clockwise with y up."""
    return np.array([[0, 0], [10, 0], [10, 10], [0, 10]], dtype=float)


def same_bits(a, b):
    """Whether two float arrays hold the same doubles, bit for bit (NaN payloads included)."""
    a, b = np.ascontiguousarray(a, dtype=float), np.ascontiguousarray(b, dtype=float)
    return a.shape == b.shape and a.view(np.uint64).tolist() == b.view(np.uint64).tolist()
