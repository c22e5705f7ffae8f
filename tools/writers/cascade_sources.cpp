#include "tools/writers/cascade_sources.h"

#include <charconv>
#include <cstring>
#include <exception>

#include <opencv2/core.hpp>

namespace {

// OpenCV's loader subtracts this, in float, from every stage threshold.
constexpr float kOpenCVThresholdEps = 1e-5f;
// Frame sizes and offsets are kept far below the int range.
constexpr int kLargestFrame = 1 << 20;

bool fail(std::string& error, const std::string& reason) {
  error = reason;
  return false;
}

// Reads one tree (internal nodes then leaves) as OpenCV's loader does.
bool read_tree(const cv::FileNode& tree, RK_Cascade& c, std::string& error) {
  const cv::FileNode internal = tree["internalNodes"];
  const cv::FileNode leaves = tree["leafValues"];
  const std::size_t step = 3 + static_cast<std::size_t>(c.subset_words());
  if (internal.empty() || leaves.empty() || internal.size() % step != 0) {
    return fail(error, "a tree's internal nodes are not whole nodes");
  }
  c.node_counts.push_back(static_cast<std::int32_t>(internal.size() / step));
  for (cv::FileNodeIterator it = internal.begin(); it != internal.end();) {
    rk_cascade_node node;
    node.left = static_cast<int>(*it++);
    node.right = static_cast<int>(*it++);
    node.feature = static_cast<int>(*it++);
    for (std::size_t w = 3; w < step; ++w) c.subsets.push_back(static_cast<int>(*it++));
    c.nodes.push_back(node);
  }
  for (const cv::FileNode leaf : leaves) c.leaves.push_back(static_cast<float>(leaf));
  return true;
}

bool read_stages(const cv::FileNode& stages, RK_Cascade& c, std::string& error) {
  if (stages.empty()) return fail(error, "the cascade has no stages");
  for (const cv::FileNode stage : stages) {
    const cv::FileNode trees = stage["weakClassifiers"];
    if (trees.empty()) return fail(error, "a stage has no trees");
    rk_cascade_stage s;
    s.first = static_cast<std::int32_t>(c.node_counts.size());
    s.ntrees = static_cast<std::int32_t>(trees.size());
    s.threshold = static_cast<float>(stage["stageThreshold"]) - kOpenCVThresholdEps;
    c.stages.push_back(s);
    for (const cv::FileNode tree : trees) {
      if (!read_tree(tree, c, error)) return false;
    }
  }
  return true;
}

bool read_features(const cv::FileNode& features, RK_Cascade& c, std::string& error) {
  if (features.empty()) return fail(error, "the cascade has no features");
  for (const cv::FileNode feature : features) {
    const cv::FileNode rect = feature["rect"];
    if (rect.size() != 4) return fail(error, "a feature rectangle does not have four numbers");
    cv::FileNodeIterator it = rect.begin();
    rk_cascade_rect r;
    r.x = static_cast<int>(*it++);
    r.y = static_cast<int>(*it++);
    r.width = static_cast<int>(*it++);
    r.height = static_cast<int>(*it++);
    c.features.push_back(r);
  }
  return true;
}

bool read_cascade(const cv::FileNode& root, RK_Cascade& c, std::string& error) {
  c = RK_Cascade();
  if (root.empty() || static_cast<std::string>(root["stageType"]) != "BOOST") {
    return fail(error, "not a boosted OpenCV cascade (stageType is not BOOST)");
  }
  if (static_cast<std::string>(root["featureType"]) != "LBP") return fail(error, "not an LBP cascade");
  c.window_width = static_cast<int>(root["width"]);
  c.window_height = static_cast<int>(root["height"]);
  c.ncategories = static_cast<int>(root["featureParams"]["maxCatCount"]);
  if (c.subset_words() < RK_Cascade::kLbpSubsetWords) return fail(error, "maxCatCount is too small for LBP codes");
  if (!read_stages(root["stages"], c, error) || !read_features(root["features"], c, error)) return false;
  c.stump_based = 1;
  for (const std::int32_t count : c.node_counts) c.stump_based = count == 1 ? c.stump_based : 0;
  c.evaluator_width = c.window_width;
  c.evaluator_height = c.window_height;
  if (!c.well_formed()) return fail(error, "the cascade's stages, trees, leaves and features do not agree");
  return true;
}

bool read_storage(const std::string& source, int flags, RK_Cascade& cascade, std::string& error) {
  try {
    cv::FileStorage storage(source, flags);
    if (!storage.isOpened()) return fail(error, "cannot open the cascade");
    return read_cascade(storage.getFirstTopLevelNode(), cascade, error);
  } catch (const std::exception& e) {
    return fail(error, std::string("cannot parse the cascade: ") + e.what());
  }
}

}  // namespace

bool rk_cascade_from_opencv_file(const std::string& path, RK_Cascade& cascade, std::string& error) {
  return read_storage(path, cv::FileStorage::READ, cascade, error);
}

bool rk_cascade_from_opencv_text(const std::string& text, RK_Cascade& cascade, std::string& error) {
  return read_storage(text, cv::FileStorage::READ | cv::FileStorage::MEMORY, cascade, error);
}

bool rk_parse_frame(const std::string& text, rk_cascade_frame& frame) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // Reads a number; `sign` is -1 when the separator before it was '-'.
  auto number = [&](int& value, int sign) {
    const std::from_chars_result r = std::from_chars(p, end, value);
    if (r.ec != std::errc() || r.ptr == p || value < 0 || value > kLargestFrame) return false;
    p = r.ptr;
    value *= sign;
    return true;
  };
  auto separator = [&](const char* accepted, int& sign) {
    if (p == end || !std::strchr(accepted, *p)) return false;
    sign = *p++ == '-' ? -1 : 1;
    return true;
  };
  rk_cascade_frame f;
  int sign = 1;
  const bool ok = number(f.width, 1) && separator("x", sign) && number(f.height, 1) && separator("+-", sign) &&
                  number(f.dx, sign) && separator("+-", sign) && number(f.dy, sign) && p == end;
  if (!ok || f.width == 0 || f.height == 0) return false;
  frame = f;
  return true;
}

bool rk_frame_cascade(RK_Cascade& cascade, const rk_cascade_frame& frame, std::string& error) {
  if (!cascade.well_formed()) return fail(error, "the cascade to frame is not well formed");
  RK_Cascade framed = cascade;
  framed.window_width = frame.width;
  framed.window_height = frame.height;
  framed.evaluator_width = frame.width;
  framed.evaluator_height = frame.height;
  for (rk_cascade_rect& f : framed.features) {
    if (f.x > kLargestFrame || f.y > kLargestFrame) return fail(error, "the base window is too large to frame");
    f.x += frame.dx;
    f.y += frame.dy;
  }
  if (!framed.well_formed()) return fail(error, "the frame leaves features outside the new window");
  cascade = std::move(framed);
  return true;
}
