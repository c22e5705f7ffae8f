"""The five pixel layouts the library takes, and NumPy pictures as buffers.

A picture is an H x W (grey) or H x W x C array of uint8, top row first,
in any memory order: it is handed over as a packed copy when it is not
already packed.
"""

import numpy as np

# Layout name: (the library's im_type, channels per pixel).
LAYOUTS = {
    "bgr": (0, 3),
    "bgra": (1, 4),
    "grey": (2, 1),
    "rgb": (3, 3),
    "rgba": (4, 4),
}
_DEFAULT_LAYOUT = {1: "grey", 3: "bgr", 4: "bgra"}
_INT_MAX = 2**31 - 1


def channels_of(picture):
    if picture.ndim == 2:
        return 1
    if picture.ndim == 3:
        return picture.shape[2]
    raise ValueError("a picture is H x W or H x W x C, not %d-dimensional" % picture.ndim)


def layout_of(picture, layout):
    """The layout name for `picture`: `layout` checked, or the channels' default."""
    channels = channels_of(picture)
    if layout is None:
        if channels not in _DEFAULT_LAYOUT:
            raise ValueError("no layout has %d channels (grey 1, bgr/rgb 3, bgra/rgba 4)" % channels)
        return _DEFAULT_LAYOUT[channels]
    if layout not in LAYOUTS:
        raise ValueError("unknown layout %r (one of %s)" % (layout, ", ".join(LAYOUTS)))
    if LAYOUTS[layout][1] != channels:
        raise ValueError("layout %r needs %d channels, the picture has %d" % (layout, LAYOUTS[layout][1], channels))
    return layout


def library_buffer(picture, layout=None):
    """(packed uint8 array, im_type) to hand to PV_ProcessImageEx."""
    picture = np.asarray(picture)
    if picture.dtype != np.uint8:
        raise TypeError("pictures are uint8 arrays, not %s" % picture.dtype)
    im_type = LAYOUTS[layout_of(picture, layout)][0]
    if max(picture.shape[:2]) > _INT_MAX:
        raise ValueError("a picture's rows and columns must each fit in 32 bits")
    return np.ascontiguousarray(picture), im_type
