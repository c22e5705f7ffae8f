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
  for (const std::string& f : files) scenes.push_back({f, {}, {}});
}

cv::Rect2d GrownHeadBox(const AnnotatedFace& face) {
  const cv::Rect2d box = HeadBox(face.right_eye, face.left_eye);
  const cv::Point2d centre(box.x + box.width / 2, box.y + box.height / 2);
  const double side = box.width * kMaskGrowth;
  return cv::Rect2d(centre.x - side / 2, centre.y - side / 2, side, side);
}

cv::Rect2d Scaled(const cv::Rect2d& r, double s) { return cv::Rect2d(r.x * s, r.y * s, r.width * s, r.height * s); }

}  // namespace

std::vector<FacefreeScene> ListFacefreeScenes(const std::string& data_dir, const std::vector<std::string>& folders,
                                              const std::vector<AnnotatedFace>& faces, SplitPart part) {
  std::vector<FacefreeScene> scenes;
  AddFolder(data_dir + "/nonfaces", part, scenes);
  for (const std::string& folder : folders) AddFolder(folder, part, scenes);
  std::map<std::string, std::vector<cv::Rect2d>> photographs;
  for (const AnnotatedFace& f : faces) {
    if (f.source == FaceSource::kHelen68 && f.part == part) photographs[f.path].push_back(GrownHeadBox(f));
  }
  for (auto& [path, masks] : photographs) scenes.push_back({data_dir + "/" + path, std::move(masks), {}});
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
        for (cv::Rect2d& m : scenes[i].masks) m = Scaled(m, shrink);
      }
    }
    scenes[i].grey = grey;
    progress.advance();
  });
  progress.finish();
  scenes.erase(std::remove_if(scenes.begin(), scenes.end(), [](const FacefreeScene& s) { return s.grey.empty(); }),
               scenes.end());
}
