#include "CascadeFixtures.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "tools/cascade_trainer/MbLbpCascade.h"
#include "tools/trainer/TrainRandom.h"

namespace {

bool Before(const cv::Rect& a, const cv::Rect& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

void DrawHead(cv::Mat& m, cv::Point2d centre, double side) {
  cv::ellipse(m, centre, cv::Size2d(side * 0.32, side * 0.42), 0, 0, 360, cv::Scalar(200), cv::FILLED);
  const double eye_y = centre.y - side * 0.08;
  for (const double dx : {-0.15, 0.15})
    cv::circle(m, cv::Point2d(centre.x + dx * side, eye_y), std::max(1.0, side * 0.06), cv::Scalar(30), cv::FILLED);
  cv::line(m, cv::Point2d(centre.x - side * 0.1, centre.y + side * 0.2),
           cv::Point2d(centre.x + side * 0.1, centre.y + side * 0.2), cv::Scalar(60), std::max(1, int(side / 16)));
}

}  // namespace

cv::Mat NoisePicture(cv::Size size, int low, int high, std::uint64_t seed) {
  TrainRandom random(seed);
  cv::Mat m(size, CV_8UC1);
  for (int r = 0; r < m.rows; ++r)
    for (int c = 0; c < m.cols; ++c)
      m.at<unsigned char>(r, c) = static_cast<unsigned char>(low + static_cast<int>(random.below(high - low + 1)));
  return m;
}

WindowStore SyntheticHeads(int side, std::size_t count, std::uint64_t seed) {
  WindowStore store(side, side);
  TrainRandom random(seed);
  for (std::size_t i = 0; i < count; ++i) {
    cv::Mat w = NoisePicture(cv::Size(side, side), 40, 140, TrainRandom::derive(seed, i));
    const cv::Point2d centre(side / 2.0 + random.uniform(-1, 1), side / 2.0 + random.uniform(-1, 1));
    DrawHead(w, centre, side * random.uniform(0.9, 1.1));
    store.add(w);
  }
  return store;
}

std::vector<FacefreeScene> SyntheticScenes(std::size_t count, std::uint64_t seed) {
  std::vector<FacefreeScene> scenes(count);
  for (std::size_t i = 0; i < count; ++i) {
    TrainRandom random(TrainRandom::derive(seed, i));
    cv::Mat m = NoisePicture(cv::Size(120, 96), 20, 220, TrainRandom::derive(seed, i, 1));
    for (int k = 0; k < 4; ++k) {
      const cv::Point c(static_cast<int>(random.below(120)), static_cast<int>(random.below(96)));
      cv::ellipse(m, c, cv::Size(6 + static_cast<int>(random.below(10)), 4 + static_cast<int>(random.below(12))),
                  0, 0, 360, cv::Scalar(random.below(256)), cv::FILLED);
    }
    scenes[i].path = "synthetic";
    scenes[i].grey = m;
  }
  return scenes;
}

std::vector<cv::Rect> EmulatedScan(const RK_Cascade& cascade, const cv::Mat& picture) {
  cv::Mat sum;
  cv::integral(picture, sum, CV_32S);
  std::vector<cv::Rect> passed;
  for (int y = 0; y + cascade.window_height <= picture.rows; y += 2)
    for (int x = 0; x + cascade.window_width <= picture.cols; x += 2) {
      const int result = EvaluateCascade(cascade, sum, {x, y});
      if (result == 1) passed.emplace_back(x, y, cascade.window_width, cascade.window_height);
      if (result == 0) x += 2;
    }
  std::sort(passed.begin(), passed.end(), Before);
  return passed;
}

std::vector<cv::Rect> DetectorScan(RK_CascadeClassifier& classifier, const cv::Mat& picture) {
  // OpenCV's own detector, loaded from the record's cascade text.
  cv::CascadeClassifier opencv;
  cv::FileStorage text(classifier.cascade().opencv_text(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
  if (!opencv.read(text.getFirstTopLevelNode())) return {};
  std::vector<cv::Rect> found;
  const cv::Size base(classifier.base_window().width, classifier.base_window().height);
  opencv.detectMultiScale(picture, found, 1.1, 0, 0, base, base);
  std::sort(found.begin(), found.end(), Before);
  return found;
}

std::vector<cv::Rect> LibraryScan(RK_CascadeClassifier& classifier, const cv::Mat& picture) {
  std::vector<rk_rect> raw;
  classifier.detect(picture.data, static_cast<std::ptrdiff_t>(picture.step), picture.rows, picture.cols, 1.1, 0,
                    classifier.base_window(), classifier.base_window(), raw);
  std::vector<cv::Rect> found;
  for (const rk_rect& r : raw) found.emplace_back(r.x, r.y, r.width, r.height);
  std::sort(found.begin(), found.end(), Before);
  return found;
}
