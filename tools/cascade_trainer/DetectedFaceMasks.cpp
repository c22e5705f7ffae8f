#include "tools/cascade_trainer/DetectedFaceMasks.h"

#include <memory>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "tools/trainer/Progress.h"

namespace {

using Detectors = std::vector<std::unique_ptr<cv::CascadeClassifier>>;

bool LoadDetectors(const std::vector<std::string>& files, Detectors& detectors, std::string& error) {
  for (const std::string& f : files) {
    detectors.push_back(std::make_unique<cv::CascadeClassifier>());
    if (!detectors.back()->load(f)) {
      error = "cannot load the face detector " + f;
      return false;
    }
  }
  return true;
}

// Every detection of every detector on the picture and on its mirror image,
// in the picture's own pixels.
std::vector<cv::Rect> DetectFaces(Detectors& detectors, const cv::Mat& grey, const FaceMaskSettings& s) {
  cv::Mat mirrored;
  cv::flip(grey, mirrored, 1);
  std::vector<cv::Rect> all;
  for (auto& d : detectors) {
    for (const bool mirror : {false, true}) {
      std::vector<cv::Rect> found;
      d->detectMultiScale(mirror ? mirrored : grey, found, s.scale_step, s.neighbours, 0,
                          cv::Size(s.smallest, s.smallest));
      for (cv::Rect r : found) {
        if (mirror) r.x = grey.cols - r.x - r.width;
        all.push_back(r);
      }
    }
  }
  return all;
}

}  // namespace

cv::Rect2d DetectedFaceMask(const cv::Rect& detection) {
  const double side = detection.width * kDetectedMaskGrowth;
  const double cx = detection.x + detection.width / 2.0, cy = detection.y + detection.height / 2.0;
  return cv::Rect2d(cx - side / 2, cy - side / 2, side, side);
}

bool IsAnnotatedFace(const cv::Rect& detection, const std::vector<cv::Rect2d>& heads) {
  const cv::Point2d centre(detection.x + detection.width / 2.0, detection.y + detection.height / 2.0);
  for (const cv::Rect2d& h : heads) {
    const double share = detection.width / h.width;
    if (h.contains(centre) && share >= kAnnotatedLeast && share <= kAnnotatedMost) return true;
  }
  return false;
}

bool AddDetectedFaceMasks(std::vector<FacefreeScene>& scenes, const FaceMaskSettings& settings,
                          DetectedMaskCounts& counts, WorkerPool& pool, std::string& error) {
  std::vector<std::size_t> photographs;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (!scenes[i].heads.empty()) photographs.push_back(i);
  }
  const std::size_t workers = static_cast<std::size_t>(pool.threads());
  std::vector<std::vector<cv::Rect>> found(photographs.size());
  std::vector<std::string> errors(workers);
  Progress progress("masking unannotated faces", photographs.size());
  pool.run(workers, [&](std::size_t w) {
    Detectors detectors;
    if (!LoadDetectors(settings.cascades, detectors, errors[w])) return;
    for (std::size_t k = w; k < photographs.size(); k += workers) {
      found[k] = DetectFaces(detectors, scenes[photographs[k]].grey, settings);
      progress.advance();
    }
  });
  progress.finish();
  for (const std::string& e : errors) {
    if (!e.empty()) {
      error = e;
      return false;
    }
  }
  counts.photographs += photographs.size();
  for (std::size_t k = 0; k < photographs.size(); ++k) {
    FacefreeScene& scene = scenes[photographs[k]];
    const std::size_t before = scene.masks.size();
    for (const cv::Rect& r : found[k]) {
      if (IsAnnotatedFace(r, scene.heads)) {
        ++counts.annotated;
      } else {
        scene.masks.push_back(DetectedFaceMask(r));
      }
    }
    counts.detections += scene.masks.size() - before;
    counts.photographs_with_others += scene.masks.size() > before ? 1 : 0;
  }
  return true;
}
