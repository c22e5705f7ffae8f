// head_frame_survey: measures where the eyes of annotated photographs fall in
// the boxes of a face cascade framed in several ways, to choose the head
// framing of the model pack (models/README.md holds the figures).
//
// For each photograph the cascade searches the whole picture as the engine
// does by default; the box it keeps is a hit when it holds both eye centres
// (the mean of each eye's six points of the 68-point annotation).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "detect/RK_CascadeClassifier.h"
#include "detect/cascade_detection.h"
#include "image/RK_Image.h"
#include "tools/writers/cascade_sources.h"
#include "tools/writers/photo_sources.h"

namespace {

const char kUsage[] =
    "Usage: head_frame_survey [--count N] [--frame WxH+DX+DY]... LANDMARKS68_DIR FACE_CASCADE_XML\n"
    "\n"
    "Runs the face cascade, unframed and with each --frame (default: a grid\n"
    "around 77x77+16+20), on the first N photographs (default 150, by name) of\n"
    "LANDMARKS68_DIR (images/NAME.jpg with points/NAME.pts, 68-point\n"
    "annotation) and prints, per framing, how often the box kept holds both\n"
    "eyes, where the eyes sit in it (x from the left, y from the bottom, as\n"
    "fractions of the box), and the height, as a fraction of the box, of a face\n"
    "window whose eyes are 0.46 of its width apart.\n";

struct Eyes {
  cv::Point2f right, left;  // the subject's, in pixels from the top-left
};

struct Sample {
  std::string name;
  RK_Image picture;
  int rows = 0, cols = 0;
  Eyes eyes;
};

std::vector<Sample> load_samples(const std::string& dir, int count) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/images")) {
    if (entry.path().extension() == ".jpg") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<Sample> samples;
  for (const std::string& name : names) {
    if (static_cast<int>(samples.size()) >= count) break;
    Sample s;
    s.name = name;
    const cv::Mat bgr = cv::imread(dir + "/images/" + name + ".jpg", cv::IMREAD_COLOR);
    if (bgr.empty() || !rk_read_pts_eyes(dir + "/points/" + name + ".pts", s.eyes.right, s.eyes.left)) continue;
    s.picture = rk_engine_image(bgr);
    s.rows = bgr.rows;
    s.cols = bgr.cols;
    samples.push_back(std::move(s));
    std::fprintf(stderr, "\rloading %zu/%d", samples.size(), count);
  }
  std::fprintf(stderr, "\n");
  return samples;
}

float percentile(std::vector<float> v, float p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(std::lround(p * static_cast<float>(v.size() - 1)))];
}

struct Figures {
  int found = 0, hits = 0, face_in_range = 0;
  std::vector<float> rx, ry, lx, ly, face;
};

// Adds one photograph's box to the figures.
void measure(const Sample& s, const RK_NBox& box, Figures& f) {
  const float bx = box.bottom_left.x * static_cast<float>(s.cols);
  const float top = (1.0f - box.top_right.y) * static_cast<float>(s.rows);
  const float bw = box.size.x * static_cast<float>(s.cols);
  const float bh = box.size.y * static_cast<float>(s.rows);
  // Eye centres are pixel centres: pixel (x, y) covers [x, x + 1).
  auto u = [&](const cv::Point2f& p) { return (p.x + 0.5f - bx) / bw; };
  auto v = [&](const cv::Point2f& p) { return 1.0f - (p.y + 0.5f - top) / bh; };
  for (const cv::Point2f& p : {s.eyes.right, s.eyes.left}) {
    if (u(p) < 0 || u(p) > 1 || v(p) < 0 || v(p) > 1) return;
  }
  ++f.hits;
  f.rx.push_back(u(s.eyes.right));
  f.ry.push_back(v(s.eyes.right));
  f.lx.push_back(u(s.eyes.left));
  f.ly.push_back(v(s.eyes.left));
  const cv::Point2f d = s.eyes.left - s.eyes.right;
  const float face = std::sqrt(d.x * d.x + d.y * d.y) / 0.46f / bh;
  f.face.push_back(face);
  f.face_in_range += face >= 0.6f && face <= 0.99f;
}

void survey(const std::string& label, const RK_Cascade& cascade, const std::vector<Sample>& samples) {
  RK_CascadeClassifier classifier;
  if (!classifier.load(cascade)) {
    std::printf("| %s | cannot load |\n", label.c_str());
    return;
  }
  Figures f;
  for (const Sample& s : samples) {
    RK_NBox box;
    if (detect_colour(s.picture, classifier, box, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.2f, 0.99f) < 1) continue;
    ++f.found;
    measure(s, box, f);
  }
  std::printf("| %s | %d | %d | (%.3f, %.3f) | (%.3f, %.3f) | %.3f | %.2f / %.2f / %.2f | %d |\n", label.c_str(), f.found,
              f.hits, percentile(f.rx, 0.5f), percentile(f.ry, 0.5f), percentile(f.lx, 0.5f), percentile(f.ly, 0.5f),
              percentile(f.lx, 0.5f) - percentile(f.rx, 0.5f), percentile(f.face, 0.1f), percentile(f.face, 0.5f),
              percentile(f.face, 0.9f), f.face_in_range);
  std::fflush(stdout);
}

std::vector<rk_cascade_frame> default_frames() {
  std::vector<rk_cascade_frame> frames;
  for (const int side : {73, 77, 81}) {
    for (const int dy : {-2, 0, 2}) {
      const int dx = (side - 45) / 2;
      frames.push_back({side, side, dx, dx + 4 + dy});
    }
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 150;
  std::vector<rk_cascade_frame> frames;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    rk_cascade_frame frame;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--count" && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (arg == "--frame" && i + 1 < argc && rk_parse_frame(argv[i + 1], frame)) {
      frames.push_back(frame);
      ++i;
    } else if (!arg.empty() && arg[0] != '-') {
      paths.push_back(arg);
    } else {
      std::fprintf(stderr, "head_frame_survey: bad argument %s\n\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (paths.size() != 2 || count < 1) {
    std::fprintf(stderr, "head_frame_survey: LANDMARKS68_DIR and FACE_CASCADE_XML are needed\n\n%s", kUsage);
    return 2;
  }
  if (frames.empty()) frames = default_frames();

  RK_Cascade face;
  std::string error;
  if (!rk_cascade_from_opencv_file(paths[1], face, error)) {
    std::fprintf(stderr, "head_frame_survey: %s: %s\n", paths[1].c_str(), error.c_str());
    return 1;
  }
  const std::vector<Sample> samples = load_samples(paths[0], count);
  if (samples.empty()) {
    std::fprintf(stderr, "head_frame_survey: no annotated photographs in %s\n", paths[0].c_str());
    return 1;
  }
  std::printf("%zu photographs\n\n", samples.size());
  std::printf("| framing | found | eyes in box | right eye (x, y) | left eye (x, y) | eye distance | face window p10 / p50 / p90 | face window in 0.6-0.99 |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  survey("none (45x45)", face, samples);
  for (const rk_cascade_frame& frame : frames) {
    RK_Cascade framed = face;
    char label[64];
    std::snprintf(label, sizeof label, "%dx%d%+d%+d", frame.width, frame.height, frame.dx, frame.dy);
    if (!rk_frame_cascade(framed, frame, error)) {
      std::printf("| %s | %s |\n", label, error.c_str());
      continue;
    }
    survey(label, framed, samples);
  }
  return 0;
}
