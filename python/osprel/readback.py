"""Reads one picture's answers back through the library's getters.

The getters hand out addresses of floats inside the library, valid until
the next picture: every value is copied into plain objects at once.
"""

import ctypes

from .library import text
from .results import Annotation, Eyes, HeadBox, Point


def _point(address):
    return Point(float(address[0]), float(address[1]))


def _point_pair(getter):
    first = ctypes.POINTER(ctypes.c_float)()
    second = ctypes.POINTER(ctypes.c_float)()
    if getter(ctypes.byref(first), ctypes.byref(second)) != 1:
        return None
    return _point(first), _point(second)


def head_box(library):
    corners = _point_pair(library.PV_GetFaceData)
    return HeadBox(*corners) if corners else None


def eyes(library):
    pair = _point_pair(library.PV_GetEyes)
    return Eyes(*pair) if pair else None


def _annotation_points(library, index):
    points = []
    for k in range(max(library.PV_AnnotationNumOfPoints(index), 0)):
        address = ctypes.POINTER(ctypes.c_float)()
        if library.PV_AnnotationPoint(index, k, ctypes.byref(address)) == 1:
            points.append(_point(address))
    return tuple(points)


def annotations(library):
    """Every annotation with its label and points; empty without fine detail."""
    return tuple(Annotation(text(library.PV_AnnotationLabel(i)), _annotation_points(library, i))
                 for i in range(max(library.PV_NumOfAnnotations(), 0)))
