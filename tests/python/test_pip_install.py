"""The package installs offline with pip and works from where it was installed."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import osprel

SOURCE = Path(osprel.__file__).resolve().parents[1]


def test_offline_install_imports_and_loads_the_library(tmp_path):
    # pip builds in the source folder: build from a copy, leaving the checkout clean.
    source = tmp_path / "source"
    shutil.copytree(SOURCE, source, ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    target = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-build-isolation", "--no-index",
                    "--no-deps", "--target", str(target), str(source)], check=True, timeout=120)
    environment = dict(os.environ, PYTHONPATH=str(target))
    done = subprocess.run([sys.executable, "-c", "import osprel; print(osprel.__file__); print(osprel.library_version())"],
                          capture_output=True, text=True, check=True, timeout=60, env=environment, cwd=tmp_path)
    installed_file, version = done.stdout.split()
    assert Path(installed_file).parent == target / "osprel"
    assert version == "v4.0.0.1"
