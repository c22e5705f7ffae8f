/*
 * Loads the pictures that training windows are cut from and keeps them in memory as grey pyramids.
 * Faces are cut down to a region around the eyes, and face-free pictures are kept whole but
 * limited in size. Both readers let the pool fill one slot per picture and then collect the good
 * slots in list order on the calling thread.
 */
#include "tools/trainer/TrainingPictures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "tools/trainer/DataSplit.h"
#include "tools/trainer/Progress.h"

namespace fs = std::filesystem;

namespace {

// The region kept around a face, in eye distances from the eye midpoint.
constexpr double kRegionHalfWidth = 4.5;
constexpr double kRegionAbove = 4.0;
constexpr double kRegionBelow = 5.5;

bool read_training_face(const std::string& data_dir, const AnnotatedFace& face, double max_eye_distance,
                        TrainingFace& out) {
  const cv::Mat grey = ReadGreyPicture(data_dir + "/" + face.path);
  if (grey.empty()) return false;
  const double d = face.eye_distance();
  const cv::Point2d mid = (cv::Point2d(face.right_eye) + cv::Point2d(face.left_eye)) * 0.5;
  // Clipped to the picture: with the eye midpoint at (100, 120) and d = 40 the region starts at
  // (0, 0), as 100 - 180 and 120 - 160 are negative, and ends before (281, 341) or at the
  // picture's edge.
  const int x0 = std::max(0, static_cast<int>(std::floor(mid.x - kRegionHalfWidth * d)));
  const int y0 = std::max(0, static_cast<int>(std::floor(mid.y - kRegionAbove * d)));
  const int x1 = std::min(grey.cols, static_cast<int>(std::ceil(mid.x + kRegionHalfWidth * d)) + 1);
  const int y1 = std::min(grey.rows, static_cast<int>(std::ceil(mid.y + kRegionBelow * d)) + 1);
  // Also turns away regions whose size came out negative because the eyes lie outside the picture.
  if (x1 - x0 < 20 || y1 - y0 < 20) return false;
  // A plain sub-matrix would keep the whole picture's memory alive; the clone keeps only the
  // region.
  cv::Mat region = grey(cv::Rect(x0, y0, x1 - x0, y1 - y0)).clone();
  // Points at the caller's annotation, which must outlive the training face.
  out.face = &face;
  out.right_eye = cv::Point2d(face.right_eye) - cv::Point2d(x0, y0);
  out.left_eye = cv::Point2d(face.left_eye) - cv::Point2d(x0, y0);
  const double shrink = max_eye_distance / d;
  if (shrink < 1.0) {
    cv::Mat small;
    cv::resize(region, small, cv::Size(), shrink, shrink, cv::INTER_AREA);
    // OpenCV's pixel-centre rule: x' = (x + 0.5) * fx - 0.5.
    const double fx = static_cast<double>(small.cols) / region.cols, fy = static_cast<double>(small.rows) / region.rows;
    // Uses the real size ratio, as the resized picture has whole pixels: 101 columns shrunk by 0.4
    // become 40, so fx = 40 / 101, and an eye at x = 50 moves to 50.5 * fx - 0.5 = 19.5.
    auto map = [&](cv::Point2d p) { return cv::Point2d((p.x + 0.5) * fx - 0.5, (p.y + 0.5) * fy - 0.5); };
    out.right_eye = map(out.right_eye);
    out.left_eye = map(out.left_eye);
    region = small;
  }
  out.pyramid = GreyPyramid(region);
  return out.pyramid.levels() > 0;
}

bool is_picture(const fs::path& p) {
  std::string ext = p.extension().string();
  // Goes through unsigned char because tolower is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

}  // namespace

std::vector<TrainingFace> ReadTrainingFaces(const std::string& data_dir, const std::vector<const AnnotatedFace*>& faces,
                                            double max_eye_distance, WorkerPool& pool, std::size_t& unread) {
  std::vector<TrainingFace> slots(faces.size());
  // Chars rather than vector<bool>, whose packed bits would make threads writing neighbouring
  // entries race.
  std::vector<char> ok(faces.size(), 0);
  Progress progress("reading face pictures", faces.size());
  pool.run(faces.size(), [&](std::size_t i) {
    ok[i] = read_training_face(data_dir, *faces[i], max_eye_distance, slots[i]) ? 1 : 0;
    progress.advance();
  });
  progress.finish();
  std::vector<TrainingFace> read;
  unread = 0;
  // Runs after the pool has finished, so the faces keep the order of `faces` whatever order they
  // were read in.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (ok[i]) {
      read.push_back(std::move(slots[i]));
    } else {
      ++unread;
    }
  }
  return read;
}

std::vector<FacefreePicture> ListFacefreePictures(const std::vector<std::string>& folders) {
  std::vector<FacefreePicture> pictures;
  for (const std::string& folder : folders) {
    // A folder that does not exist is passed over without an error.
    if (!fs::is_directory(folder)) continue;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file() && is_picture(entry.path())) files.push_back(entry.path().string());
    }
    // Directory iteration has no fixed order, so sorting makes the list repeatable. It applies
    // within one folder; the folders themselves stay in the order given.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
      FacefreePicture p;
      p.path = file;
      p.part = SplitPartOf(fs::path(file).filename().string());
      pictures.push_back(std::move(p));
    }
  }
  return pictures;
}

std::vector<FacefreePicture> ReadFacefreePictures(const std::vector<std::string>& folders, int max_side,
                                                  WorkerPool& pool) {
  std::vector<FacefreePicture> pictures = ListFacefreePictures(folders);
  std::vector<char> ok(pictures.size(), 0);
  Progress progress("reading face-free pictures", pictures.size());
  pool.run(pictures.size(), [&](std::size_t i) {
    cv::Mat grey = ReadGreyPicture(pictures[i].path);
    if (!grey.empty()) {
      // For max_side 1024, a 4000 x 3000 picture gets 0.256 and becomes 1024 x 768; smaller
      // pictures are never enlarged.
      const double shrink = static_cast<double>(max_side) / std::max(grey.cols, grey.rows);
      // The clone gives resize a source apart from its destination.
      if (shrink < 1.0) cv::resize(grey.clone(), grey, cv::Size(), shrink, shrink, cv::INTER_AREA);
      pictures[i].pyramid = GreyPyramid(grey);
      ok[i] = pictures[i].pyramid.levels() > 0;
    }
    progress.advance();
  });
  progress.finish();
  std::vector<FacefreePicture> read;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    if (ok[i]) read.push_back(std::move(pictures[i]));
  }
  return read;
}
