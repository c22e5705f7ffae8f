"""osprel: face analysis with the OsprelKTR library from Python.

    import osprel
    engine = osprel.Engine("build/models")          # HS.data: head box and eyes
    analysis = engine.analyse(bgr_picture)           # uint8 NumPy array
    if analysis.found:
        print(analysis.head, analysis.eyes)

    results = osprel.map_pictures(paths, processes=4, models_dir="build/models")

A process holds one engine (the library's design): see Engine.
"""

from .engine import Engine
from .errors import EngineConflict, OsprelError
from .layouts import LAYOUTS
from .library import library_version
from .pictures import analyse_path, read_picture
from .pool import map_pictures
from .results import Analysis, Annotation, Eyes, HeadBox, PictureResult, Point

__all__ = [
    "Analysis", "Annotation", "Engine", "EngineConflict", "Eyes", "HeadBox", "LAYOUTS", "OsprelError",
    "PictureResult", "Point", "analyse_path", "library_version", "map_pictures", "read_picture",
]
