#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fit/RK_Annotation2D.h"
#include "fit/RK_DragScratch.h"
#include "tests/fit/annotation_fixtures.h"

namespace {

// How far each point moved between `before` and `after`.
std::vector<RK_Vector2D> Moves(const RK_Annotation2D& before, const RK_Annotation2D& after) {
  std::vector<RK_Vector2D> moves;
  for (std::int32_t i = 0; i < before.count(); ++i) moves.push_back(after[i] - before[i]);
  return moves;
}

void ExpectMoves(const RK_Annotation2D& before, const RK_Annotation2D& after, const std::vector<RK_Vector2D>& expected,
                 float tolerance) {
  const std::vector<RK_Vector2D> moves = Moves(before, after);
  ASSERT_EQ(moves.size(), expected.size());
  for (std::size_t i = 0; i < moves.size(); ++i) {
    EXPECT_NEAR(moves[i].x, expected[i].x, tolerance) << "point " << i;
    EXPECT_NEAR(moves[i].y, expected[i].y, tolerance) << "point " << i;
  }
}

TEST(AnnotationDrag, NeighboursBetweenAnchorsFollowByHalf) {
  // Five points a tenth apart, as in normalised image coordinates.
  RK_Annotation2D curve = MakeAnnotation("FACE", {{0.1f, 0.5f}, {0.2f, 0.5f}, {0.3f, 0.5f}, {0.4f, 0.5f}, {0.5f, 0.5f}}, {0, 4});
  const RK_Annotation2D before = curve;
  ASSERT_TRUE(curve.drag(2, RK_Vector2D(10.3f, 0.5f)));
  ExpectMoves(before, curve, {{0, 0}, {5, 0}, {10, 0}, {5, 0}, {0, 0}}, 1e-5f);
  EXPECT_EQ(curve[2].x, 10.3f);
}

TEST(AnnotationDrag, WithoutAnchorsTheOpenCurveFollowsToItsEnds) {
  RK_Annotation2D curve = Row(7);
  const RK_Annotation2D before = curve;
  ASSERT_TRUE(curve.drag(3, RK_Vector2D(3, 6)));
  // Each side is a chain of three unit segments: parameters 1/3 and 2/3.
  ExpectMoves(before, curve, {{0, 0}, {0, 2}, {0, 4}, {0, 6}, {0, 4}, {0, 2}, {0, 0}}, 1e-4f);
}

TEST(AnnotationDrag, TheBackwardWalkWrapsRoundAClosedContourOnly) {
  // Eight points round a square of side 2, anchors at 2 and 6.
  const RK_Annotation2D square =
      MakeAnnotation("EYE", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}, {2, 6});
  struct Case {
    bool open;
    std::vector<RK_Vector2D> expected;
  };
  const Case cases[] = {
      // Closed: 0 -> 7 -> 6 backwards and 0 -> 1 -> 2 forwards, one unit each.
      {false, {{-4, -4}, {-2, -2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {-2, -2}}},
      // Open: nothing before point 0.
      {true, {{-4, -4}, {-2, -2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    RK_Annotation2D contour = square;
    contour.open = c.open;
    ASSERT_TRUE(contour.drag(0, RK_Vector2D(-4, -4)));
    SCOPED_TRACE(c.open ? "open" : "closed");
    ExpectMoves(square, contour, c.expected, 1e-4f);
  }
}

TEST(AnnotationDrag, AClosedContourWithoutAnchorsEndsItsWalkAtTheDraggedPoint) {
  RK_Annotation2D no_anchors =
      MakeAnnotation("EYE", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}});
  no_anchors.open = false;
  RK_Annotation2D own_anchor = no_anchors;
  own_anchor.anchors.append(3);
  ASSERT_TRUE(no_anchors.drag(3, RK_Vector2D(5, 1)));
  ASSERT_TRUE(own_anchor.drag(3, RK_Vector2D(5, 1)));
  for (std::int32_t i = 0; i < no_anchors.count(); ++i) {
    EXPECT_EQ(no_anchors[i].x, own_anchor[i].x) << i;
    EXPECT_EQ(no_anchors[i].y, own_anchor[i].y) << i;
  }
  EXPECT_NE(no_anchors[1].x, 1.0f);
}

TEST(AnnotationDrag, IndicesOutsideThePointsAndStrayAnchors) {
  RK_Annotation2D curve = Row(5, {-5, 99});
  const RK_Annotation2D before = curve;
  EXPECT_FALSE(curve.drag(5, RK_Vector2D(1, 1)));
  EXPECT_FALSE(curve.drag(-1, RK_Vector2D(1, 1)));
  EXPECT_FALSE(MakeAnnotation("EMPTY", {}).drag(0, RK_Vector2D(1, 1)));
  ExpectMoves(before, curve, std::vector<RK_Vector2D>(5), 0.0f);
  // Anchors that name no point stop nothing: the walk runs to the ends.
  ASSERT_TRUE(curve.drag(0, RK_Vector2D(0, 4)));
  ExpectMoves(before, curve, {{0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}, 1e-4f);
}

TEST(AnnotationDrag, AKeptScratchDragsAsAFreshOne) {
  RK_Annotation2D closed =
      MakeAnnotation("EYE", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}, {2, 6});
  closed.open = false;
  struct Drag {
    RK_Annotation2D annotation;
    std::int32_t index;
    RK_Vector2D target;
  };
  // Chains of other lengths and the same drag again, all through one scratch.
  const Drag drags[] = {
      {Row(7), 3, RK_Vector2D(3, 6)},
      {closed, 0, RK_Vector2D(-4, -4)},
      {closed, 0, RK_Vector2D(-3, 5)},
      {MakeAnnotation("FACE", {{0.1f, 0.5f}, {0.2f, 0.52f}, {0.3f, 0.5f}, {0.4f, 0.47f}, {0.5f, 0.5f}}, {0, 4}), 2,
       RK_Vector2D(0.31f, 0.62f)},
      {Row(7), 1, RK_Vector2D(1, -2)},
  };
  RK_DragScratch scratch;
  for (const Drag& d : drags) {
    RK_Annotation2D kept = d.annotation;
    RK_Annotation2D fresh = d.annotation;
    ASSERT_TRUE(kept.drag(d.index, d.target, scratch));
    ASSERT_TRUE(fresh.drag(d.index, d.target));
    for (std::int32_t i = 0; i < fresh.count(); ++i) {
      EXPECT_EQ(kept[i].x, fresh[i].x) << "point " << i;
      EXPECT_EQ(kept[i].y, fresh[i].y) << "point " << i;
    }
  }
}

}  // namespace
