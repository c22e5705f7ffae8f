"""Picture files: decoding them and analysing them one by one.

Decoding uses OpenCV's Python module (Debian's python3-opencv), read the way
the osprel program reads pictures, so both give the same answers: 8-bit
grey, BGR or BGRA, deeper pictures scaled down to 8 bits. The rest of the
module needs no OpenCV.
"""

import os

import numpy as np

from .engine import Engine
from .errors import OsprelError
from .results import PictureResult



def _opencv():
    try:
        import cv2
    except ImportError as error:
        raise OsprelError("reading picture files needs OpenCV's Python module (python3-opencv); "
                          "Engine.analyse takes NumPy pictures without it") from error
    return cv2


def read_picture(path):
    """The picture in `path` as a uint8 array (grey, BGR or BGRA); raises
    OsprelError when it cannot be read."""
    cv2 = _opencv()
    picture = cv2.imread(os.fspath(path), cv2.IMREAD_UNCHANGED)
    if picture is None:
        raise OsprelError("cannot decode the picture" if os.path.exists(path) else "no such file")
    if picture.dtype != np.uint8:
        # As the osprel program scales them: 16 bits by 1/257, anything else
        # (floats from 0 to 1) by 255, rounded and saturated.
        scale = 1.0 / 257.0 if picture.dtype == np.uint16 else 255.0
        picture = np.clip(np.rint(picture * scale), 0, 255).astype(np.uint8)
    if picture.ndim == 3 and picture.shape[2] == 2:
        raise OsprelError("grey with alpha: no layout for it")
    return picture


def analyse_file(engine, path):
    """Decodes and analyses one file; a failure becomes the result's error."""
    try:
        return PictureResult(os.fspath(path), engine.analyse(read_picture(path)))
    except OsprelError as error:
        return PictureResult(os.fspath(path), error=str(error))


def analyse_path(path, models_dir=None, fine_detail=False):
    """Analyses one picture file with this process's engine, loading the
    models on first use. The per-picture function for task schedulers (a
    Dask worker, a process pool): each process loads the library once."""
    return analyse_file(Engine(models_dir, fine_detail), path)
