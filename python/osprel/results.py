"""Plain results of one analysed picture.

Coordinates are pixels of the picture handed over: x counts columns from its
first column, y rows from its first (top) row. The subject's right eye is on
the picture's left.
"""

from dataclasses import dataclass
from typing import NamedTuple, Optional, Tuple


class Point(NamedTuple):
    """A position in pixels of the picture handed over (a pair x, y)."""

    x: float
    y: float


@dataclass(frozen=True)
class HeadBox:
    """Corners of the head box as the picture is seen."""

    bottom_left: Point
    top_right: Point

    @property
    def width(self) -> float:
        return self.top_right.x - self.bottom_left.x

    @property
    def height(self) -> float:
        return self.bottom_left.y - self.top_right.y


@dataclass(frozen=True)
class Eyes:
    """Eye centres; the subject's right eye is on the picture's left."""

    right: Point
    left: Point


@dataclass(frozen=True)
class Annotation:
    """One labelled set of landmarks ("RIGHT EYE", "NOSE", ...)."""

    label: str
    points: Tuple[Point, ...]


@dataclass(frozen=True)
class Analysis:
    """What the library answered for one picture.

    status is PV_ProcessImage's answer: 1 when the head box and eyes (and,
    with fine detail, the annotations) are there, 0 when no usable result was
    found; error then says why. head_check is the fine-detail check's outcome
    (True accepted, False refused) and None without fine detail or when no
    head was found.
    """

    rows: int
    cols: int
    status: int
    head: Optional[HeadBox] = None
    eyes: Optional[Eyes] = None
    annotations: Tuple[Annotation, ...] = ()
    head_check: Optional[bool] = None
    error: Optional[str] = None

    @property
    def found(self) -> bool:
        return self.status == 1


@dataclass(frozen=True)
class PictureResult:
    """One picture file's outcome: its analysis, or why there is none.

    error is set when the file could not be decoded or the library refused
    the picture; a picture analysed without a usable result has an analysis
    whose own error says why.
    """

    path: str
    analysis: Optional[Analysis] = None
    error: Optional[str] = None

    @property
    def found(self) -> bool:
        return self.analysis is not None and self.analysis.found
