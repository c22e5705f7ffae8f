"""The process's one OsprelKTR engine.

The library holds a single engine per process, loaded once by
PV_Initialize from one models folder, and has no locks. An Engine object is
a handle on that engine: the first one made in a process loads the models,
later ones asking for the same folder and mode share them, and one asking
for anything else raises EngineConflict. Calls from several threads are
serialised by one lock.
"""

import os
import threading
from pathlib import Path

from . import readback
from .errors import EngineConflict, OsprelError
from .layouts import library_buffer
from .library import SOURCE_ROOT, last_error, load_library
from .results import Analysis

MODELS_VARIABLE = "OSPREL_MODELS"
# Looked at in this order when neither the caller nor OSPREL_MODELS names a
# folder: the source checkout's build tree, then where an install puts the pack.
DEFAULT_MODELS = [SOURCE_ROOT / "build" / "models", Path("/usr/local/share/osprel/models"),
                  Path("/usr/share/osprel/models")]

# Put in the library's error slot before each picture. The library replaces
# it only on a failure that has a message, so after a 0 answer it tells "no
# head found" (replaced) from "head found, but no eyes or the head check
# refused it" (still this text).
_SENTINEL = "PV_GetEyes Error! p_reye or p_leye = NULL"

_lock = threading.Lock()
_loaded = None  # (models folder, fine detail) of this process's engine


def resolve_models_dir(models_dir=None):
    """The models folder: the argument, else OSPREL_MODELS, else the first
    of DEFAULT_MODELS that exists."""
    chosen = models_dir or os.environ.get(MODELS_VARIABLE)
    if chosen:
        return os.path.realpath(chosen)
    for folder in DEFAULT_MODELS:
        if folder.is_dir():
            return str(folder)
    raise OsprelError("no models folder: pass models_dir or set %s" % MODELS_VARIABLE)


def _mode(fine_detail):
    return "with fine detail" if fine_detail else "without fine detail"


def _load(library, models_dir, fine_detail):
    global _loaded
    wanted = (models_dir, fine_detail)
    with _lock:
        if _loaded == wanted:
            return
        if _loaded is not None:
            raise EngineConflict(
                "this process's OsprelKTR engine is already loaded from %s %s; it cannot also load %s %s "
                "(one engine per process: use another process)" % (_loaded[0], _mode(_loaded[1]), models_dir,
                                                                    _mode(fine_detail)))
        if library.PV_Initialize(os.fsencode(models_dir), int(fine_detail)) != 1:
            data_file = "KTR.data" if fine_detail else "HS.data"
            raise OsprelError("PV_Initialize could not load %s in %s (missing, or not valid models: "
                              "osprel --check-models says why)" % (data_file, models_dir))
        _loaded = wanted


class Engine:
    """Analyses pictures with the models of one folder.

    fine_detail=False loads HS.data (head box and eyes); True loads KTR.data
    (annotations and the head check as well).
    """

    def __init__(self, models_dir=None, fine_detail=False):
        self.models_dir = resolve_models_dir(models_dir)
        self.fine_detail = bool(fine_detail)
        self._library = load_library()
        _load(self._library, self.models_dir, self.fine_detail)

    def analyse(self, picture, layout=None):
        """Analyses a uint8 picture (top row first) and returns an Analysis.

        layout is "bgr", "bgra", "grey", "rgb" or "rgba"; by default a 2-D
        array is grey, 3 channels are bgr and 4 are bgra. A picture the
        library refuses raises OsprelError with the library's text.
        """
        buffer, im_type = library_buffer(picture, layout)
        rows, cols = buffer.shape[:2]
        with _lock:
            self._library.PV_GetEyes(None, None)
            status = self._library.PV_ProcessImageEx(rows, cols, buffer.ctypes.data, buffer.nbytes, im_type, 0)
            if status < 0:
                raise OsprelError(last_error())
            if status == 1:
                return self._read_results(rows, cols)
            return self._no_result(rows, cols, last_error())

    def set_detection_params(self, minprop=0.2, maxprop=0.99, top=0.001, height=0.999, left=0.001, width=0.999):
        """Where and at which head sizes the search looks, as proportions of
        the picture (the library's defaults shown); these hold for the whole
        process. Refused values raise OsprelError with the library's text."""
        with _lock:
            if self._library.PV_SetDetectionParams(minprop, maxprop, top, height, left, width) != 1:
                raise OsprelError(last_error())

    def _read_results(self, rows, cols):
        return Analysis(rows, cols, 1, head=readback.head_box(self._library), eyes=readback.eyes(self._library),
                        annotations=readback.annotations(self._library),
                        head_check=True if self.fine_detail else None)

    def _no_result(self, rows, cols, message):
        if message != _SENTINEL:
            return Analysis(rows, cols, 0, error=message)
        if self.fine_detail:
            return Analysis(rows, cols, 0, head_check=False, error="head found, but the head check refused it")
        return Analysis(rows, cols, 0, error="head found, but no eyes")
