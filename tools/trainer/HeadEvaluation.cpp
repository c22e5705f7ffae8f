#include "tools/trainer/HeadEvaluation.h"

#include <algorithm>

bool HeadBoxHoldsEyes(const LocatedEyes& located, const EyeScene& scene) {
  if (!located.head) return false;
  const cv::Point2d low(std::min(located.head_bottom_left.x, located.head_top_right.x),
                        std::min(located.head_bottom_left.y, located.head_top_right.y));
  const cv::Point2d high(std::max(located.head_bottom_left.x, located.head_top_right.x),
                         std::max(located.head_bottom_left.y, located.head_top_right.y));
  const auto inside = [&](const cv::Point2d& p) { return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y; };
  return inside(scene.right_eye) && inside(scene.left_eye);
}

const char* HeadOutcomeName(HeadOutcome outcome) {
  switch (outcome) {
    case HeadOutcome::kFound: return "found";
    case HeadOutcome::kHeadWithoutEyes: return "head without eyes";
    case HeadOutcome::kElsewhere: return "elsewhere";
    case HeadOutcome::kNoHead: break;
  }
  return "no head";
}

HeadOutcome MeasureFace(EyeLocator& locator, const EyeScene& scene, int eye_distance, HeadFigures& figures) {
  LocatedEyes located;
  bool found = locator.locate(scene.bgr, located);
  const bool elsewhere = found && !HeadBoxHoldsEyes(located, scene);
  if (elsewhere) {
    located.head = false;
    found = false;
  }
  figures.all[eye_distance].add(scene, found, located);
  figures.all_elsewhere[eye_distance] += elsewhere ? 1 : 0;
  if (scene.face->frontal()) {
    figures.frontal[eye_distance].add(scene, found, located);
    figures.frontal_elsewhere[eye_distance] += elsewhere ? 1 : 0;
    if (scene.head_inside) figures.frontal_head_inside[eye_distance].add(scene, found, located);
  }
  if (found) return HeadOutcome::kFound;
  if (elsewhere) return HeadOutcome::kElsewhere;
  return located.head ? HeadOutcome::kHeadWithoutEyes : HeadOutcome::kNoHead;
}

MissedBox ClassifyMissedBox(const cv::Rect2d& box, const EyeScene& scene) {
  const cv::Point2d mid = (scene.right_eye + scene.left_eye) * 0.5;
  if (!box.contains(mid)) return MissedBox::kElsewhere;
  const double share = box.width * kFaceHeadShare / scene.eye_distance();
  if (share <= 0.6) return MissedBox::kPart;
  return share >= 1.5 ? MissedBox::kAround : MissedBox::kFraming;
}

const char* MissedBoxName(MissedBox box) {
  switch (box) {
    case MissedBox::kFraming: return "framing";
    case MissedBox::kPart: return "part";
    case MissedBox::kAround: return "around";
    case MissedBox::kElsewhere: break;
  }
  return "off";
}

void MeasureFacefree(EyeLocator& locator, const cv::Mat& bgr, FalseHeadFigures& figures) {
  LocatedEyes located;
  const bool found = locator.locate(bgr, located);
  ++figures.pictures;
  figures.heads += located.head ? 1 : 0;
  figures.eyes += found ? 1 : 0;
}
