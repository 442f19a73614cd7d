"""The package as its users meet it: its stubs, its docstrings and the example."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import kgeom

HERE = pathlib.Path(__file__).resolve().parent
EXAMPLE = HERE.parent / "examples" / "scene.py"


def test_every_export_has_a_docstring():
    for name in kgeom.__all__:
        assert getattr(kgeom, name).__doc__, name
    for cls in (kgeom.Layer2D, kgeom.Layer3D):
        for name, member in vars(cls).items():
            if not name.startswith("_"):
                assert member.__doc__, f"{cls.__name__}.{name}"


def test_the_stubs_match_the_module():
    pytest.importorskip("mypy")
    package = pathlib.Path(kgeom.__file__).parent.parent
    env = dict(os.environ, PYTHONPATH=str(package), MYPYPATH=str(package))
    allowlist = HERE / "stubtest-allowlist.txt"
    stubtest = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "kgeom._kgeom", "--allowlist", str(allowlist)],
        env=env, capture_output=True, text=True, cwd=package)
    assert stubtest.returncode == 0, stubtest.stdout + stubtest.stderr
    for target in (["-p", "kgeom"], [str(EXAMPLE)]):
        checked = subprocess.run(
            [sys.executable, "-m", "mypy", "--cache-dir=/dev/null", "--ignore-missing-imports",
             *target],
            env=env, capture_output=True, text=True, cwd=package)
        assert checked.returncode == 0, checked.stdout + checked.stderr


def test_the_example_prints_what_kscene_prints(tmp_path):
    png = tmp_path / "scene.png"
    run = subprocess.run([sys.executable, str(EXAMPLE), "--png", str(png)],
                         capture_output=True, text=True, check=True)
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    kscene = os.environ.get("KSCENE") or shutil.which("kscene")
    if kscene is None:
        pytest.skip("set KSCENE to the kscene program to compare with it")
    native = subprocess.run([kscene], capture_output=True, text=True, check=True)
    assert run.stdout == native.stdout
