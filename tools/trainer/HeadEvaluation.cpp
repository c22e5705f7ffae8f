#include "tools/trainer/HeadEvaluation.h"

void MeasureFace(EyeLocator& locator, const EyeScene& scene, int eye_distance, HeadFigures& figures) {
  LocatedEyes located;
  const bool found = locator.locate(scene.bgr, located);
  figures.all[eye_distance].add(scene, found, located);
  if (scene.face->frontal()) figures.frontal[eye_distance].add(scene, found, located);
}

void MeasureFacefree(EyeLocator& locator, const cv::Mat& bgr, FalseHeadFigures& figures) {
  LocatedEyes located;
  const bool found = locator.locate(bgr, located);
  ++figures.pictures;
  figures.heads += located.head ? 1 : 0;
  figures.eyes += found ? 1 : 0;
}
