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

bool OverlapsAny(const cv::Rect2d& r, const std::vector<cv::Rect2d>& masks) {
  for (const cv::Rect2d& m : masks) {
    if ((m & r).area() > 0) return true;
  }
  return false;
}

}  // namespace

cv::Rect2d DetectedFaceMask(const cv::Rect& detection) {
  const double side = detection.width * kDetectedMaskGrowth;
  const double cx = detection.x + detection.width / 2.0, cy = detection.y + detection.height / 2.0;
  return cv::Rect2d(cx - side / 2, cy - side / 2, side, side);
}

bool AddDetectedFaceMasks(std::vector<FacefreeScene>& scenes, const FaceMaskSettings& settings,
                          DetectedMaskCounts& counts, WorkerPool& pool, std::string& error) {
  std::vector<std::size_t> photographs;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (!scenes[i].masks.empty()) photographs.push_back(i);
  }
  const std::size_t workers = static_cast<std::size_t>(pool.threads());
  std::vector<std::vector<cv::Rect2d>> added(photographs.size());
  std::vector<std::string> errors(workers);
  Progress progress("masking unannotated faces", photographs.size());
  pool.run(workers, [&](std::size_t w) {
    Detectors detectors;
    if (!LoadDetectors(settings.cascades, detectors, errors[w])) return;
    for (std::size_t k = w; k < photographs.size(); k += workers) {
      for (const cv::Rect& r : DetectFaces(detectors, scenes[photographs[k]].grey, settings))
        added[k].push_back(DetectedFaceMask(r));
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
    std::vector<cv::Rect2d>& masks = scenes[photographs[k]].masks;
    bool others = false;
    for (const cv::Rect2d& m : added[k]) others = others || !OverlapsAny(m, masks);
    counts.photographs_with_others += others ? 1 : 0;
    counts.detections += added[k].size();
    masks.insert(masks.end(), added[k].begin(), added[k].end());
  }
  return true;
}
