"""Builds kgeom's module with K's own CMake build, from the K tree this folder belongs to.

The module, libK and the host's stand-ins libW and libJRNL go into the package side by side; the
module and libK find the others beside themselves.
"""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

K_TREE = pathlib.Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(
            ["cmake", "-S", str(K_TREE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
             "-DK_PYTHON=ON", "-DBUILD_TESTING=OFF", "-DK_INSTALL=OFF", "-DK_WERROR=OFF",
             "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON", f"-DPython3_EXECUTABLE={sys.executable}"],
            check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_kgeom", "-j",
                        str(os.cpu_count() or 1)], check=True)
        package = pathlib.Path(self.get_ext_fullpath(ext.name)).parent
        package.mkdir(parents=True, exist_ok=True)
        module = next((build / "python" / "kgeom").glob("_kgeom*.so"))
        shutil.copy2(module, self.get_ext_fullpath(ext.name))
        # Each library under the name the others ask for (its SONAME), links resolved.
        for library in ("libK.so.0", "hostlibs/libW.so", "hostlibs/libJRNL.so"):
            source = build / library
            shutil.copy2(source.resolve(), package / source.name)


setup(ext_modules=[Extension("kgeom._kgeom", sources=[])], cmdclass={"build_ext": CMakeBuild})
