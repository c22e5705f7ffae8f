"""Finding libOsprelKTR and declaring its exports for ctypes.

The library is looked for, in this order, at the path in the OSPREL_LIBRARY
environment variable, in the source checkout's build tree
(build/engine/libOsprelKTR.so beside python/), and by the system's loader
(an installed libOsprelKTR.so.4). It is loaded once per process, on first
use, so importing the module never needs it.
"""

import ctypes
import functools
import os
from pathlib import Path

from .errors import OsprelError

LIBRARY_VARIABLE = "OSPREL_LIBRARY"
SOURCE_ROOT = Path(__file__).resolve().parents[2]
BUILD_TREE_LIBRARY = SOURCE_ROOT / "build" / "engine" / "libOsprelKTR.so"
SYSTEM_LIBRARY = "libOsprelKTR.so.4"

_FLOAT_P = ctypes.POINTER(ctypes.c_float)
_FLOAT_PP = ctypes.POINTER(_FLOAT_P)

# Result type and argument types of every export the module calls.
_EXPORTS = {
    "PV_Initialize": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_int]),
    "PV_SetDetectionParams": (ctypes.c_int, [ctypes.c_float] * 6),
    "PV_ProcessImageEx": (ctypes.c_int, [ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t,
                                         ctypes.c_int, ctypes.c_int]),
    "PV_GetFaceData": (ctypes.c_int, [_FLOAT_PP, _FLOAT_PP]),
    "PV_GetEyes": (ctypes.c_int, [_FLOAT_PP, _FLOAT_PP]),
    "PV_NumOfAnnotations": (ctypes.c_int, []),
    "PV_AnnotationLabel": (ctypes.c_char_p, [ctypes.c_uint]),
    "PV_AnnotationNumOfPoints": (ctypes.c_int, [ctypes.c_uint]),
    "PV_AnnotationPoint": (ctypes.c_int, [ctypes.c_uint, ctypes.c_uint, _FLOAT_PP]),
    "PV_GetLastError": (ctypes.c_char_p, []),
    "PV_GetVersion": (ctypes.c_char_p, []),
}


def library_candidates():
    """Where the library is looked for, in order."""
    chosen = os.environ.get(LIBRARY_VARIABLE)
    if chosen:
        return [chosen]
    found = [str(BUILD_TREE_LIBRARY)] if BUILD_TREE_LIBRARY.is_file() else []
    return found + [SYSTEM_LIBRARY]


@functools.lru_cache(maxsize=None)
def load_library():
    """The process's libOsprelKTR with its exports declared."""
    failures = []
    for candidate in library_candidates():
        try:
            return _declare(ctypes.CDLL(candidate))
        except OSError as error:
            failures.append(str(error))
    raise OsprelError("cannot load libOsprelKTR (set %s to its path): %s"
                      % (LIBRARY_VARIABLE, "; ".join(failures)))


def _declare(library):
    for name, (result, arguments) in _EXPORTS.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


def text(raw):
    """A text handed out by the library, as str."""
    return raw.decode("utf-8", errors="replace") if raw is not None else ""


def last_error():
    return text(load_library().PV_GetLastError())


def library_version():
    """The library's version text (PV_GetVersion); needs no models."""
    return text(load_library().PV_GetVersion())
