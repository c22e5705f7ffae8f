#include "tools/osprel/picture_job.h"

#include <unistd.h>

#include <string>

#include "tools/osprel/drawing.h"
#include "tools/osprel/step_failure.h"

namespace {

// OUT.png for one picture; OUT-1.png, OUT-2.png, ... for several.
std::string drawing_path(const std::string& pattern, std::size_t index, std::size_t count) {
  if (count == 1) return pattern;
  const std::size_t dot = pattern.find_last_of('.');
  const std::size_t slash = pattern.find_last_of('/');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = has_extension ? pattern.substr(0, dot) : pattern;
  const std::string extension = has_extension ? pattern.substr(dot) : ".png";
  return stem + "-" + std::to_string(index + 1) + extension;
}

// Decodes and analyses one picture; whatever either step throws becomes the
// picture's error. `picture` is left empty when it could not be decoded.
PictureResult examine(const std::string& path, cv::Mat& picture) {
  PictureResult r;
  const std::string failure = failure_of([&] {
    picture = decode_picture(path);
    if (!picture.empty()) r = analyse_picture(path, picture);
  });
  r.path = path;
  if (picture.empty() && failure.empty()) {
    r.error = access(path.c_str(), F_OK) == 0 ? "cannot decode the picture" : "no such file";
  } else if (picture.empty()) {
    r.error = "cannot decode the picture: " + failure;
  } else if (!failure.empty()) {
    r.error = "cannot analyse the picture: " + failure;
  }
  return r;
}

void draw(const cv::Mat& picture, const std::string& out, PictureResult& r) {
  bool written = false;
  const std::string failure = failure_of([&] { written = draw_results(picture, r, out); });
  if (!written) r.draw_error = "cannot write the drawing " + out + (failure.empty() ? "" : ": " + failure);
}

}  // namespace

PictureResult run_picture(const OsprelOptions& options, std::size_t index) {
  cv::Mat picture;
  PictureResult r = examine(options.images[index], picture);
  if (!options.draw_path.empty() && !picture.empty()) {
    draw(picture, drawing_path(options.draw_path, index, options.images.size()), r);
  }
  return r;
}

bool full_result(const PictureResult& r) { return r.result == 1 && r.draw_error.empty(); }

bool failed(const PictureResult& r) { return r.result == -1 || !r.draw_error.empty(); }
