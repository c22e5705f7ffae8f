#include "tools/cascade_trainer/FacefreeScenes.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include <opencv2/imgproc.hpp>

#include "tools/cascade_trainer/HeadWindows.h"
#include "tools/trainer/Progress.h"

namespace fs = std::filesystem;

namespace {

bool IsPicture(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

void AddFolder(const std::string& folder, SplitPart part, std::vector<FacefreeScene>& scenes) {
  if (!fs::is_directory(folder)) return;
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && IsPicture(entry.path()) && SplitPartOf(entry.path().filename().string()) == part)
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) scenes.push_back({f, {}, {}, {}});
}

cv::Rect2d Grown(const cv::Rect2d& box, double growth) {
  const cv::Point2d centre(box.x + box.width / 2, box.y + box.height / 2);
  const double side = box.width * growth;
  return cv::Rect2d(centre.x - side / 2, centre.y - side / 2, side, side);
}

bool Overlap(const cv::Rect2d& a, const cv::Rect2d& b) { return (a & b).area() > 0; }

}  // namespace

bool MayBeNegative(const cv::Rect2d& window, const std::vector<cv::Rect2d>& masks,
                   const std::vector<cv::Rect2d>& heads) {
  for (const cv::Rect2d& m : masks) {
    if (Overlap(m, window)) return false;
  }
  for (const cv::Rect2d& h : heads) {
    const bool apart = window.width <= kHeadPartShare * h.width || window.width >= kHeadSurroundShare * h.width;
    if (!apart && Overlap(Grown(h, kMaskGrowth), window)) return false;
  }
  return true;
}

cv::Rect2d MapRect(const cv::Rect2d& r, double sx, double sy, int mirrored_width) {
  const double x = mirrored_width > 0 ? mirrored_width - (r.x + r.width) * sx : r.x * sx;
  return cv::Rect2d(x, r.y * sy, r.width * sx, r.height * sy);
}

std::vector<FacefreeScene> ListFacefreeScenes(const std::string& data_dir, const std::vector<std::string>& folders,
                                              const std::vector<AnnotatedFace>& faces, SplitPart part) {
  std::vector<FacefreeScene> scenes;
  AddFolder(data_dir + "/nonfaces", part, scenes);
  for (const std::string& folder : folders) AddFolder(folder, part, scenes);
  std::map<std::string, std::vector<cv::Rect2d>> photographs;
  for (const AnnotatedFace& f : faces) {
    if (f.source == FaceSource::kHelen68 && f.part == part) photographs[f.path].push_back(HeadBox(f.right_eye, f.left_eye));
  }
  for (auto& [path, heads] : photographs) scenes.push_back({data_dir + "/" + path, {}, std::move(heads), {}});
  return scenes;
}

void ReadFacefreeScenes(std::vector<FacefreeScene>& scenes, int max_side, WorkerPool& pool) {
  Progress progress("face-free pictures", scenes.size());
  pool.run(scenes.size(), [&](std::size_t i) {
    cv::Mat grey = ReadEqualisedGrey(scenes[i].path);
    if (!grey.empty()) {
      const double shrink = static_cast<double>(max_side) / std::max(grey.cols, grey.rows);
      if (shrink < 1.0) {
        cv::resize(grey.clone(), grey, cv::Size(), shrink, shrink, cv::INTER_AREA);
        for (cv::Rect2d& m : scenes[i].masks) m = MapRect(m, shrink, shrink, 0);
        for (cv::Rect2d& h : scenes[i].heads) h = MapRect(h, shrink, shrink, 0);
      }
    }
    scenes[i].grey = grey;
    progress.advance();
  });
  progress.finish();
  scenes.erase(std::remove_if(scenes.begin(), scenes.end(), [](const FacefreeScene& s) { return s.grey.empty(); }),
               scenes.end());
}
