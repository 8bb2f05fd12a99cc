"""The build of the Python package rocksim for pip and python3 -m build (see pyproject.toml).

The extension module is built by this tree's CMake build (its target rocksim_python) for the interpreter
that runs this file, then copied, stripped, into the package beside rocksim/__init__.py, its stubs and
py.typed. Environment: CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (all cores by default);
ROCKSIM_CMAKE_ARGS adds options to its configuration (for one, -DCMAKE_CXX_COMPILER=clang++).
"""
import os
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        args = ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DROCKSIM_TESTS=OFF", "-DROCKSIM_PYTHON=ON",
                f"-DPython3_EXECUTABLE={sys.executable}"]
        try:
            import pybind11
            args.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass  # CMake finds the system's pybind11 (Debian's pybind11-dev)
        args += shlex.split(os.environ.get("ROCKSIM_CMAKE_ARGS", ""))
        subprocess.check_call(["cmake", "-S", HERE, "-B", build, *args])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.check_call(["cmake", "--build", build, "--target", "rocksim_python", "-j", jobs])
        built = os.path.join(build, "python", "rocksim", os.path.basename(self.get_ext_filename(ext.name)))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built, target)
        strip = shutil.which("strip")
        if strip:
            subprocess.check_call([strip, "--strip-unneeded", target])


setup(
    packages=["rocksim"],
    package_dir={"rocksim": "src/python/rocksim"},
    package_data={"rocksim": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("rocksim._rocksim", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the CMake build folder build/, not in it.
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
)
