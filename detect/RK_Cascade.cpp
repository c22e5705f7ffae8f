#include "detect/RK_Cascade.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {

static_assert(sizeof(rk_cascade_stage) == 12 && std::is_trivially_copyable<rk_cascade_stage>::value,
              "a stage is read as its 12 record bytes");
static_assert(sizeof(rk_cascade_node) == 16 && std::is_trivially_copyable<rk_cascade_node>::value,
              "a node is read as its 16 record bytes");
static_assert(sizeof(rk_cascade_rect) == 16 && std::is_trivially_copyable<rk_cascade_rect>::value,
              "a rectangle is read as its 16 record bytes");

// OpenCV subtracts this from every stage threshold of a cascade text it loads.
constexpr float kOpenCVThresholdEps = 1e-5f;

// Reads `count` fixed-size elements in one transfer, after checking that the
// stream still holds them.
template <class T>
bool read_elements(RK_InStream& in, std::vector<T>& v, std::int32_t count) {
  if (!in.can_hold(count, sizeof(T))) return false;
  v.resize(static_cast<std::size_t>(count));
  return count == 0 || in.read(v.data(), v.size() * sizeof(T));
}

// An int32 count, then that many elements.
template <class T>
bool read_counted(RK_InStream& in, std::vector<T>& v) {
  std::int32_t count = 0;
  return in.read_value(count) && read_elements(in, v, count);
}

float opencv_loaded_threshold(float text_value) { return text_value - kOpenCVThresholdEps; }

bool finite(float v) { return std::isfinite(v); }

// A branch of node `index` of a tree of `count` nodes: a later node of the
// same tree, or one of its count + 1 leaves.
bool branch_inside_tree(std::int32_t branch, std::int64_t index, std::int64_t count) {
  if (branch > 0) return branch > index && branch < count;
  return -static_cast<std::int64_t>(branch) <= count;
}

// Appends numbers as OpenCV's text parser reads them back: integers plainly,
// floats with nine significant digits (enough to give back the same float),
// negative zero with its sign.
class TextBuilder {
 public:
  explicit TextBuilder(std::size_t reserve) { m_text.reserve(reserve); }
  TextBuilder& operator<<(const char* s) {
    m_text += s;
    return *this;
  }
  TextBuilder& operator<<(std::int64_t v) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    m_text.append(buffer, end);
    return *this;
  }
  TextBuilder& operator<<(std::int32_t v) { return *this << static_cast<std::int64_t>(v); }
  TextBuilder& operator<<(float v) {
    if (v == 0.0f && std::signbit(v)) return *this << "-0.0";
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 9).ptr;
    m_text.append(buffer, end);
    return *this;
  }
  std::string take() { return std::move(m_text); }

 private:
  std::string m_text;
};

}  // namespace

float rk_opencv_stage_threshold(float loaded) {
  const float up = std::numeric_limits<float>::infinity();
  float v = loaded + kOpenCVThresholdEps;
  while (opencv_loaded_threshold(v) > loaded) v = std::nextafter(v, -up);
  while (opencv_loaded_threshold(std::nextafter(v, up)) <= loaded) v = std::nextafter(v, up);
  // Now v loads to at most `loaded` and the next float above loads beyond it.
  if (opencv_loaded_threshold(v) == loaded) return v;
  const float above = std::nextafter(v, up);
  const float below_gap = loaded - opencv_loaded_threshold(v);
  const float above_gap = opencv_loaded_threshold(above) - loaded;
  return above_gap < below_gap ? above : v;
}

RK_InStream* RK_Cascade::read(RK_InStream& in) {
  *this = RK_Cascade();
  std::int32_t feature_count = 0;
  const bool ok = in.read_value(leading_word) && in.read_value(stump_based) && in.read_value(stage_type) &&
                  in.read_value(feature_type) && in.read_value(ncategories) && in.read_value(window_height) &&
                  in.read_value(window_width) && read_counted(in, stages) && read_counted(in, node_counts) &&
                  read_counted(in, nodes) && read_counted(in, leaves) && read_counted(in, subsets) &&
                  in.read_value(feature_count) && in.read_value(evaluator_width) && in.read_value(evaluator_height) &&
                  in.read_value(offset) && in.read(&normalisation, sizeof normalisation) &&
                  read_elements(in, features, feature_count);
  return ok ? &in : nullptr;
}

namespace {

bool stages_cover_trees(const RK_Cascade& c) {
  if (c.stages.empty()) return false;
  std::int64_t next = 0;
  for (const rk_cascade_stage& s : c.stages) {
    if (s.first != next || s.ntrees < 1 || !finite(s.threshold)) return false;
    next += s.ntrees;
  }
  return next == static_cast<std::int64_t>(c.node_counts.size());
}

bool node_well_formed(const RK_Cascade& c, const rk_cascade_node& n, std::int64_t index, std::int64_t count) {
  return n.feature >= 0 && static_cast<std::size_t>(n.feature) < c.features.size() &&
         branch_inside_tree(n.left, index, count) && branch_inside_tree(n.right, index, count);
}

bool trees_well_formed(const RK_Cascade& c) {
  std::int64_t node_ofs = 0, leaf_ofs = 0;
  const std::int64_t nodes = static_cast<std::int64_t>(c.nodes.size());
  for (const std::int32_t count : c.node_counts) {
    if (count < 1 || count > nodes - node_ofs) return false;
    for (std::int64_t i = 0; i < count; ++i) {
      if (!node_well_formed(c, c.nodes[static_cast<std::size_t>(node_ofs + i)], i, count)) return false;
    }
    node_ofs += count;
    leaf_ofs += count + 1;
  }
  if (node_ofs != nodes || leaf_ofs != static_cast<std::int64_t>(c.leaves.size())) return false;
  for (const float leaf : c.leaves) {
    if (!finite(leaf)) return false;
  }
  return static_cast<std::int64_t>(c.subsets.size()) == nodes * c.subset_words();
}

// An LBP feature reads a 3x3 grid of cells of its rectangle's size.
bool features_inside_window(const RK_Cascade& c) {
  for (const rk_cascade_rect& f : c.features) {
    if (f.x < 0 || f.y < 0 || f.width < 0 || f.height < 0) return false;
    if (f.x + 3 * static_cast<std::int64_t>(f.width) > c.window_width) return false;
    if (f.y + 3 * static_cast<std::int64_t>(f.height) > c.window_height) return false;
  }
  return true;
}

}  // namespace

bool RK_Cascade::well_formed() const {
  return stage_type == kBoost && feature_type == kLbp && window_width > 0 && window_height > 0 &&
         subset_words() >= kLbpSubsetWords &&
         stages_cover_trees(*this) && trees_well_formed(*this) && features_inside_window(*this);
}

std::string RK_Cascade::opencv_text() const {
  TextBuilder t(64 * nodes.size() + 32 * features.size() + 16 * subsets.size() + 256);
  std::int32_t deepest = 0;
  for (const std::int32_t count : node_counts) deepest = count > deepest ? count : deepest;
  t << "<?xml version=\"1.0\"?>\n<opencv_storage>\n<cascade>\n"
    << "  <stageType>BOOST</stageType>\n  <featureType>LBP</featureType>\n"
    << "  <height>" << window_height << "</height>\n  <width>" << window_width << "</width>\n"
    << "  <stageParams>\n    <maxDepth>" << deepest << "</maxDepth></stageParams>\n"
    << "  <featureParams>\n    <maxCatCount>" << ncategories << "</maxCatCount></featureParams>\n"
    << "  <stageNum>" << static_cast<std::int64_t>(stages.size()) << "</stageNum>\n  <stages>\n";
  const std::size_t words = static_cast<std::size_t>(subset_words());
  std::size_t tree = 0, node = 0, leaf = 0;
  for (const rk_cascade_stage& s : stages) {
    t << "    <_>\n      <maxWeakCount>" << s.ntrees << "</maxWeakCount>\n      <stageThreshold>"
      << rk_opencv_stage_threshold(s.threshold) << "</stageThreshold>\n      <weakClassifiers>\n";
    for (std::int32_t k = 0; k < s.ntrees; ++k, ++tree) {
      t << "        <_>\n          <internalNodes>\n            ";
      for (std::int32_t i = 0; i < node_counts[tree]; ++i, ++node) {
        const rk_cascade_node& n = nodes[node];
        t << n.left << " " << n.right << " " << n.feature;
        for (std::size_t w = 0; w < words; ++w) t << " " << subsets[node * words + w];
        t << "\n            ";
      }
      t << "</internalNodes>\n          <leafValues>\n            ";
      for (std::int32_t i = 0; i <= node_counts[tree]; ++i, ++leaf) t << leaves[leaf] << " ";
      t << "</leafValues></_>\n";
    }
    t << "      </weakClassifiers></_>\n";
  }
  t << "  </stages>\n  <features>\n";
  for (const rk_cascade_rect& f : features) {
    t << "    <_>\n      <rect>\n        " << f.x << " " << f.y << " " << f.width << " " << f.height << "</rect></_>\n";
  }
  t << "  </features></cascade>\n</opencv_storage>\n";
  return t.take();
}
