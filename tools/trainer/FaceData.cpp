#include "tools/trainer/FaceData.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "tools/trainer/DataSplit.h"

namespace fs = std::filesystem;

const char* FaceSourceName(FaceSource source) {
  switch (source) {
    case FaceSource::kLfw:
      return "faces5/lfw";
    case FaceSource::kAflw:
      return "faces5/aflw";
    case FaceSource::kHelen68:
      return "landmarks68";
    case FaceSource::kHelenPupils:
      return "pupils";
  }
  return "?";
}

double AnnotatedFace::eye_distance() const { return std::hypot(left_eye.x - right_eye.x, left_eye.y - right_eye.y); }

double AnnotatedFace::roll_degrees() const {
  return std::atan2(left_eye.y - right_eye.y, left_eye.x - right_eye.x) * 180.0 / M_PI;
}

double AnnotatedFace::nose_offset() const {
  const double dx = left_eye.x - right_eye.x, dy = left_eye.y - right_eye.y;
  const double mx = (left_eye.x + right_eye.x) / 2, my = (left_eye.y + right_eye.y) / 2;
  return ((nose.x - mx) * dx + (nose.y - my) * dy) / (dx * dx + dy * dy);
}

bool AnnotatedFace::frontal() const { return std::fabs(roll_degrees()) <= 15.0 && std::fabs(nose_offset()) <= 0.15; }

namespace {

std::vector<std::string> split_csv(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

bool to_float(const std::string& text, float& value) {
  char* end = nullptr;
  value = std::strtof(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && std::isfinite(value);
}

// The rows of a CSV file after its header; false when it cannot be opened.
bool read_csv_rows(const std::string& path, std::vector<std::vector<std::string>>& rows) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  std::getline(file, line);
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) rows.push_back(split_csv(line));
  }
  return true;
}

// "Aaron_Eckhart_0001.jpg" -> "Aaron_Eckhart"; "0001-image20056.jpg" -> "image20056";
// "100032540_1.jpg" -> "100032540".
std::string lfw_person(const std::string& file) { return file.substr(0, file.rfind('_')); }
std::string aflw_image(const std::string& file) {
  const std::string stem = fs::path(file).stem().string();
  return stem.substr(stem.find('-') + 1);
}
std::string helen_photo(const std::string& file) {
  const std::string stem = fs::path(file).stem().string();
  return stem.substr(0, stem.find('_'));
}
// The split key of a landmarks68 file: its photograph, PHOTO_N for Helen and
// afw_PHOTO_N for AFW (whose faces of one photograph must stay together, and
// whose photographs must not all fall in one group).
std::string landmark_group(const std::string& file) {
  const std::string stem = fs::path(file).stem().string();
  if (stem.rfind("afw_", 0) != 0) return "helen:" + helen_photo(file);
  return "afw:" + stem.substr(4, stem.find('_', 4) - 4);
}

// The AFLW crops' points count pixels from 1, not from 0 as the folder's
// README says: faces aligned by their labels have their pupils about one
// crop pixel up and to the left of the LFW crops' at every face size
// (tests/trainer: LfwAndAflwLabelsPutThePupilsAtTheSamePlace).
constexpr float kAflwLabelOrigin = 1.0f;

// Right eye, left eye and nose tip from x0 y0 x1 y1 x2 y2, counted from `origin`.
void set_points(const float v[6], float origin, AnnotatedFace& f) {
  f.right_eye = {v[0] - origin, v[1] - origin};
  f.left_eye = {v[2] - origin, v[3] - origin};
  f.nose = {v[4] - origin, v[5] - origin};
}

bool load_faces5(const std::string& dir, std::vector<AnnotatedFace>& faces, std::string& error) {
  std::vector<std::vector<std::string>> rows;
  if (!read_csv_rows(dir + "/faces5/points.csv", rows)) return true;
  for (const auto& row : rows) {
    float v[6];
    bool ok = row.size() >= 11;
    for (int i = 0; ok && i < 6; ++i) ok = to_float(row[static_cast<std::size_t>(1 + i)], v[i]);
    if (!ok) {
      error = "faces5/points.csv: malformed row for " + (row.empty() ? std::string("?") : row[0]);
      return false;
    }
    AnnotatedFace f;
    f.path = "faces5/" + row[0];
    const std::string file = fs::path(row[0]).filename().string();
    const bool lfw = row[0].rfind("lfw/", 0) == 0;
    f.source = lfw ? FaceSource::kLfw : FaceSource::kAflw;
    f.group = lfw ? "lfw:" + lfw_person(file) : "aflw:" + aflw_image(file);
    set_points(v, lfw ? 0.0f : kAflwLabelOrigin, f);
    faces.push_back(f);
  }
  return true;
}

bool read_pts(const std::string& path, std::vector<cv::Point2f>& points) {
  std::ifstream file(path);
  std::string line;
  points.clear();
  bool inside = false;
  while (std::getline(file, line)) {
    if (line.find('{') != std::string::npos) {
      inside = true;
    } else if (line.find('}') != std::string::npos) {
      break;
    } else if (inside) {
      std::istringstream fields(line);
      float x = 0, y = 0;
      if (!(fields >> x >> y)) return false;
      points.emplace_back(x, y);
    }
  }
  return points.size() == 68;
}

cv::Point2f mean_point(const std::vector<cv::Point2f>& p, std::size_t first, std::size_t count) {
  cv::Point2f sum(0, 0);
  for (std::size_t i = first; i < first + count; ++i) sum += p[i];
  return sum / static_cast<float>(count);
}

bool load_landmarks68(const std::string& dir, std::vector<AnnotatedFace>& faces, std::set<std::string>& names,
                      std::string& error) {
  const fs::path images = fs::path(dir) / "landmarks68" / "images";
  if (!fs::is_directory(images)) return true;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(images)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  std::vector<cv::Point2f> p;
  for (const std::string& file : files) {
    const std::string stem = fs::path(file).stem().string();
    const std::string pts = dir + "/landmarks68/points/" + stem + ".pts";
    if (!read_pts(pts, p)) {
      error = pts + ": not a 68-point annotation";
      return false;
    }
    AnnotatedFace f;
    f.path = "landmarks68/images/" + file;
    f.source = FaceSource::kHelen68;
    f.group = landmark_group(file);
    f.right_eye = mean_point(p, 36, 6);
    f.left_eye = mean_point(p, 42, 6);
    f.nose = p[30];
    faces.push_back(f);
    names.insert(file);
  }
  return true;
}

bool load_pupils(const std::string& dir, const std::set<std::string>& known, std::vector<AnnotatedFace>& faces,
                 std::string& error) {
  std::vector<std::vector<std::string>> rows;
  if (!read_csv_rows(dir + "/pupils/points.csv", rows)) return true;
  std::sort(rows.begin(), rows.end());
  for (const auto& row : rows) {
    if (row.size() != 59) {
      error = "pupils/points.csv: a row without 29 points";
      return false;
    }
    const std::string file = fs::path(row[0]).filename().string();
    if (known.count(file)) continue;  // the same Helen photograph, annotated in landmarks68
    float v[6];
    const int columns[6] = {33, 34, 35, 36, 41, 42};  // points 16, 17 and 20
    for (int i = 0; i < 6; ++i) {
      if (!to_float(row[static_cast<std::size_t>(columns[i])], v[i])) {
        error = "pupils/points.csv: malformed row for " + row[0];
        return false;
      }
    }
    AnnotatedFace f;
    f.path = "pupils/" + row[0];
    f.source = FaceSource::kHelenPupils;
    f.group = "helen:" + helen_photo(file);
    set_points(v, 0.0f, f);
    faces.push_back(f);
  }
  return true;
}

}  // namespace

bool LoadAnnotatedFaces(const std::string& data_dir, std::vector<AnnotatedFace>& faces, std::string& error) {
  faces.clear();
  std::set<std::string> helen_names;
  if (!load_faces5(data_dir, faces, error) || !load_landmarks68(data_dir, faces, helen_names, error) ||
      !load_pupils(data_dir, helen_names, faces, error)) {
    return false;
  }
  if (faces.empty()) {
    error = "no annotated faces under " + data_dir + " (faces5/, landmarks68/, pupils/)";
    return false;
  }
  for (AnnotatedFace& f : faces) f.part = SplitPartOf(f.group);
  return true;
}

cv::Mat GreyOfColour(const cv::Mat& bgr) {
  cv::Mat grey(bgr.rows, bgr.cols, CV_8UC1);
  for (int r = 0; r < bgr.rows; ++r) {
    const cv::Vec3b* in = bgr.ptr<cv::Vec3b>(r);
    unsigned char* out = grey.ptr<unsigned char>(r);
    for (int c = 0; c < bgr.cols; ++c) out[c] = static_cast<unsigned char>((in[c][0] + in[c][1] + in[c][2]) / 3);
  }
  return grey;
}

cv::Mat ReadGreyPicture(const std::string& path) {
  const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
  if (bgr.empty()) return bgr;
  return GreyOfColour(bgr);
}
