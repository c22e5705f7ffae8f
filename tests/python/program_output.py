"""The osprel program's JSON for a picture, built from the module's result.

The program prints floats as C++ streams do by default (six significant
digits, %g), so the module's float32 values are printed the same way and
must then match the program's text exactly.
"""


def _number(value):
    return float("%.6g" % value)


def _point(point):
    return [_number(point.x), _number(point.y)]


def program_json(path, analysis):
    """What `osprel --json` prints for this analysis (program-only texts aside)."""
    out = {"image": path, "rows": analysis.rows, "cols": analysis.cols, "result": analysis.status}
    if analysis.head:
        out["head"] = {"bottom_left": _point(analysis.head.bottom_left), "top_right": _point(analysis.head.top_right)}
    if analysis.eyes:
        out["eyes"] = {"right": _point(analysis.eyes.right), "left": _point(analysis.eyes.left)}
    if analysis.annotations:
        out["annotations"] = [{"label": a.label, "points": [_point(p) for p in a.points]}
                              for a in analysis.annotations]
    return out


def without_error(program_result):
    """The program's result less its error text, which the module words itself
    when a head was found without a usable result."""
    return {key: value for key, value in program_result.items() if key != "error"}
