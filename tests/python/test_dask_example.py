"""The Dask example on a local cluster of two worker processes."""

import dataclasses
import json
import subprocess
import sys
from pathlib import Path

import pytest

import osprel

pytest.importorskip("distributed", reason="python3-distributed is not installed")

EXAMPLE = Path(osprel.__file__).resolve().parents[1] / "examples" / "dask_map.py"


def test_cluster_answers_as_one_by_one(engine, models_dir, photos):
    paths = [str(photos / name) for name in ["astronaut_640x480.jpg", "coffee.jpg", "grace_hopper.jpg",
                                             "missing.png", "camera.png"]]
    done = subprocess.run([sys.executable, str(EXAMPLE), "--models", models_dir, "--workers", "2", *paths],
                          capture_output=True, text=True, timeout=180)
    assert done.returncode == 1, done.stderr  # not every picture has a head
    expected = [json.loads(json.dumps(dataclasses.asdict(osprel.analyse_path(path, models_dir))))
                for path in paths]
    assert [json.loads(line) for line in done.stdout.splitlines()] == expected
