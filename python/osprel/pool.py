"""Analysing many picture files on a pool of processes.

Each worker is a fresh (spawned) process that loads the library and its
models once, in the pool's initializer; a forked worker would inherit the
parent's engine, loaded perhaps from other models.
"""

import multiprocessing
import os
from concurrent.futures import ProcessPoolExecutor

from .engine import Engine, resolve_models_dir
from .errors import OsprelError
from .pictures import analyse_file

_worker_engine = None
_worker_failure = None


def _start_worker(models_dir, fine_detail):
    global _worker_engine, _worker_failure
    try:
        _worker_engine = Engine(models_dir, fine_detail)
    except OsprelError as error:
        _worker_failure = error


def _analyse_in_worker(path):
    if _worker_failure is not None:
        raise _worker_failure
    return analyse_file(_worker_engine, path)


def map_pictures(paths, processes=None, models_dir=None, fine_detail=False):
    """Analyses every file of `paths` on `processes` worker processes (the
    machine's cores by default) and returns one PictureResult per path, in
    the order given: the same answers as analysing them one by one. Raises
    OsprelError when the workers cannot load the models."""
    paths = [os.fspath(path) for path in paths]
    if not paths:
        return []
    models_dir = resolve_models_dir(models_dir)
    workers = min(processes or os.cpu_count() or 1, len(paths))
    with ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context("spawn"), initializer=_start_worker,
                             initargs=(models_dir, bool(fine_detail))) as pool:
        return list(pool.map(_analyse_in_worker, paths))
