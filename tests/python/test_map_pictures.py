"""map_pictures on worker processes against the same pictures one by one."""

from pathlib import Path

import pytest

import osprel
from program_output import program_json, without_error


def test_same_answers_in_the_same_order_as_one_by_one(engine, models_dir, photos, tmp_path):
    not_a_picture = tmp_path / "notes.jpg"
    not_a_picture.write_text("not a picture")
    names = ["astronaut_640x480.jpg", "coffee.jpg", "missing.png", "grace_hopper.jpg", "camera.png",
             "astronaut_640x480.jpg"]
    paths = [str(photos / name) for name in names] + [str(not_a_picture)]
    results = osprel.map_pictures(paths, processes=2, models_dir=models_dir)
    assert results == [osprel.analyse_path(path, models_dir) for path in paths]
    assert results[0].found and results[5] == results[0]
    assert (results[2].analysis, results[2].error) == (None, "no such file")
    assert (results[6].analysis, results[6].error) == (None, "cannot decode the picture")


def test_workers_that_cannot_load_the_models_raise(tmp_path, photo):
    with pytest.raises(osprel.OsprelError, match="^PV_Initialize could not load KTR.data in %s" % tmp_path):
        osprel.map_pictures([photo, photo], processes=2, models_dir=tmp_path, fine_detail=True)


@pytest.mark.parametrize("pack, head_check, error", [
    ("accepts", True, None),
    ("refuses", False, "head found, but the head check refused it"),
    ("trained", True, None),
])
def test_fine_detail_answers_as_the_osprel_program(engine, synthetic_packs, models_dir, photo, osprel_program, pack,
                                                   head_check, error):
    # The synthetic packs, and the model pack with its trained KTR.data.
    folder = Path(models_dir) if pack == "trained" else synthetic_packs / pack
    if not (folder / "KTR.data").exists():
        pytest.skip("the model pack has no KTR.data (built with OpenCV's framed head cascade)")
    # This process's engine holds HS.data without fine detail: workers that
    # inherited it (forked rather than spawned) could not load KTR.data.
    [result] = osprel.map_pictures([photo], processes=1, models_dir=folder, fine_detail=True)
    [expected] = osprel_program(folder, [photo])
    assert program_json(photo, result.analysis) == without_error(expected)
    assert (result.analysis.head_check, result.analysis.error) == (head_check, error)
    labels = [annotation.label for annotation in result.analysis.annotations]
    assert ("RIGHT EYE" in labels and "LEFT EYE" in labels) == head_check
