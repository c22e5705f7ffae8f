"""Engine.analyse on NumPy pictures, against the C osprel program."""

import concurrent.futures
import multiprocessing

import numpy as np
import pytest

import osprel
from program_output import program_json, without_error

PICTURES = ["astronaut_640x480.jpg", "grace_hopper.jpg", "coffee.jpg", "camera.png"]


@pytest.mark.parametrize("name", PICTURES)
def test_answers_as_the_osprel_program(engine, models_dir, photos, osprel_program, name):
    path = str(photos / name)
    analysis = engine.analyse(osprel.read_picture(path))
    [expected] = osprel_program(models_dir, [path], "--no-fine")
    assert program_json(path, analysis) == without_error(expected)
    assert analysis.found == (expected["result"] == 1)
    assert analysis.error == expected.get("error")


def _with_alpha(picture):
    alpha = np.random.default_rng(7).integers(0, 256, picture.shape[:2], dtype=np.uint8)
    return np.dstack([picture, alpha])


def _in_wider_buffer(picture):
    wider = np.zeros((picture.shape[0], picture.shape[1] + 37, 3), np.uint8)
    wider[:, :picture.shape[1]] = picture
    return wider[:, :picture.shape[1]]


# (how the BGR photo is handed over, layout): every one is the same picture.
SAME_PICTURE = [
    (lambda p: p, None),
    (lambda p: p, "bgr"),
    (lambda p: p[..., ::-1], "rgb"),
    (lambda p: np.ascontiguousarray(p[..., ::-1]), "rgb"),
    (_with_alpha, None),
    (_with_alpha, "bgra"),
    (lambda p: _with_alpha(p[..., ::-1]), "rgba"),
    (_in_wider_buffer, None),
    (np.asfortranarray, None),
    (lambda p: p[::-1][::-1], None),
]


@pytest.mark.parametrize("handed_over, layout", SAME_PICTURE)
def test_every_layout_and_memory_order_gives_the_same_answer(engine, photo, handed_over, layout):
    picture = osprel.read_picture(photo)
    expected = engine.analyse(picture)
    assert expected.found
    assert engine.analyse(handed_over(picture), layout) == expected


def test_grey_layouts_give_the_same_answer(engine, photo):
    grey = osprel.read_picture(photo)[..., 1].copy()
    expected = engine.analyse(grey)
    assert expected.found
    for picture, layout in [(grey, "grey"), (grey[..., None], None), (np.dstack([grey] * 3), "bgr"),
                            (np.dstack([grey] * 4), "rgba")]:
        assert engine.analyse(picture, layout) == expected


@pytest.mark.parametrize("picture, layout, error", [
    (np.zeros((8, 8, 3), np.float32), None, TypeError),
    (np.zeros((8, 8, 3), np.uint16), None, TypeError),
    (np.zeros((8,), np.uint8), None, ValueError),
    (np.zeros((2, 8, 8, 3), np.uint8), None, ValueError),
    (np.zeros((8, 8, 2), np.uint8), None, ValueError),
    (np.zeros((8, 8), np.uint8), "bgr", ValueError),
    (np.zeros((8, 8, 3), np.uint8), "bgra", ValueError),
    (np.zeros((8, 8, 3), np.uint8), "yuv", ValueError),
])
def test_pictures_without_a_layout_are_refused_before_the_library(engine, picture, layout, error):
    with pytest.raises(error):
        engine.analyse(picture, layout)


def test_library_errors_carry_its_text(engine, photo):
    # More pixels than the library takes: refused before it reads a byte, so
    # the untouched zero pages cost nothing.
    with pytest.raises(osprel.OsprelError, match=r"^Failed to set image, rows\*cols above 268435456 pixels$"):
        engine.analyse(np.zeros((1, 2**28 + 1), np.uint8))
    with pytest.raises(osprel.OsprelError, match=r"^Error: SetDetectionParams\(\), top\+height 1.100 > 1$"):
        engine.set_detection_params(0.2, 0.99, 0.5, 0.6, 0.1, 0.5)
    assert engine.analyse(np.full((0, 5, 3), 9, np.uint8)).error == "Failed to locate a head"
    assert engine.analyse(osprel.read_picture(photo)).found


def test_detection_params_reach_the_search(engine, photo):
    picture = osprel.read_picture(photo)
    try:
        engine.set_detection_params(left=0.6, width=0.399)
        assert engine.analyse(picture).error == "Failed to locate a head"
    finally:
        engine.set_detection_params()
    assert engine.analyse(picture).found


def test_one_engine_per_process(engine, models_dir, synthetic_packs):
    assert osprel.Engine(models_dir).analyse(np.zeros((4, 4), np.uint8)).status == 0
    for other_models, fine_detail in [(synthetic_packs / "accepts", False), (models_dir, True)]:
        with pytest.raises(osprel.EngineConflict, match="already loaded from %s without fine detail" % models_dir):
            osprel.Engine(other_models, fine_detail)


def _load_twice(missing, models_dir):
    try:
        osprel.Engine(missing)
    except osprel.OsprelError as error:
        refused = str(error)
    return refused, osprel.Engine(models_dir).analyse(np.zeros((4, 4), np.uint8)).error


def test_models_that_do_not_load_leave_the_engine_free(tmp_path, models_dir):
    with concurrent.futures.ProcessPoolExecutor(1, mp_context=multiprocessing.get_context("spawn")) as fresh:
        refused, later = fresh.submit(_load_twice, str(tmp_path), models_dir).result(timeout=60)
    assert refused.startswith("PV_Initialize could not load HS.data in %s" % tmp_path)
    assert later == "Failed to locate a head"


def test_threads_share_the_engine_one_call_at_a_time(engine, photo):
    picture = osprel.read_picture(photo)
    grey = picture[..., 2].copy()
    expected = {0: engine.analyse(picture), 1: engine.analyse(grey)}
    with concurrent.futures.ThreadPoolExecutor(4) as threads:
        answers = list(threads.map(lambda i: (i % 2, engine.analyse(grey if i % 2 else picture)), range(16)))
    assert all(answer == expected[kind] for kind, answer in answers)
