"""Fixtures of the osprel module's tests: the build tree's library, models,
osprel program and synthetic fine-detail packs, named by the environment
the test registration sets."""

import json
import os
import subprocess
from pathlib import Path

import pytest

import osprel


def _built(variable):
    value = os.environ.get(variable)
    if not value:
        pytest.skip("%s is not set (run these tests through ctest)" % variable)
    return Path(value)


@pytest.fixture(scope="session")
def models_dir():
    return str(_built("OSPREL_MODELS"))


@pytest.fixture(scope="session")
def photos():
    return _built("OSPREL_TEST_PHOTOS")


@pytest.fixture(scope="session")
def photo(photos):
    return str(photos / "astronaut_640x480.jpg")


@pytest.fixture(scope="session")
def synthetic_packs():
    return _built("OSPREL_SYNTHETIC_PACKS")


@pytest.fixture(scope="session")
def engine(models_dir):
    """This test process's engine: the model pack's HS.data, no fine detail."""
    return osprel.Engine(models_dir)


@pytest.fixture(scope="session")
def osprel_program():
    """Runs the C osprel program with --json; returns one dict per picture."""
    program = str(_built("OSPREL_PROGRAM"))

    def run(models, pictures, *options):
        done = subprocess.run([program, "--models", str(models), "--json", *options, *map(str, pictures)],
                              capture_output=True, text=True, timeout=60)
        return [json.loads(line) for line in done.stdout.splitlines()]

    return run
