/*
 * Exercises the binary form of an LBP cascade from import to refusal. Fixtures parse OpenCV's XML
 * into an RK_Cascade, record_bytes turns it into bytes, and those go through RK_InStream into
 * either a bare record or an RK_CascadeClassifier. Byte equality after a second write stands for
 * equality of cascades. Damaged records are made by patching those bytes or by altering a copy of
 * the cascade before it is written, and the classifier must then return null and be empty. The
 * last tests cover placing a cascade in a larger window and parsing the text that describes such a
 * frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/RK_InStream.h"
#include "detect/RK_Cascade.h"
#include "detect/RK_CascadeClassifier.h"
#include "tests/detect/detect_fixtures.h"
#include "tests/support/record_checks.h"

namespace {

using namespace detect_fixtures;

// Compares representations, not values: 0.0f and -0.0f differ here although == calls them equal,
// and a NaN matches an identical NaN.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What OpenCV holds for a stage threshold it reads from cascade text.
float opencv_loaded(const cv::FileNode& node) { return static_cast<float>(node) - 1e-5f; }

// Takes the number rk_opencv_stage_threshold proposes for the text. The subtraction must stay in
// float, because its rounding decides which thresholds can be reached.
float opencv_loaded(float text_value) { return text_value - 1e-5f; }

// The three cascades the model pack uses or derives from.
std::vector<RK_Cascade> real_cascades() { return {import_cascade(face_xml()), import_cascade(verify_xml()), head_cascade()}; }

TEST(CascadeRecord, RealCascadesReadBackWholeAndUnchanged) {
  for (const RK_Cascade& cascade : real_cascades()) {
    const std::vector<unsigned char> bytes = record_bytes(cascade);
    RK_CascadeClassifier classifier;
    ASSERT_TRUE(ReadsBackWhole(bytes, classifier));
    EXPECT_FALSE(classifier.empty());
    // Writing the loaded cascade again compares all the written fields at once, floats included,
    // with no tolerance.
    EXPECT_EQ(record_bytes(classifier.cascade()), bytes);
  }
}

TEST(CascadeRecord, ImportHoldsWhatOpenCVLoads) {
  const RK_Cascade c = import_cascade(face_xml());
  EXPECT_EQ(c.window_width, 45);
  EXPECT_EQ(c.window_height, 45);
  EXPECT_EQ(c.stages.size(), 19u);
  EXPECT_EQ(c.ncategories, 256);
  EXPECT_EQ(c.stump_based, 1);
  // In a stump cascade each tree is a single node, so nodes and trees match in number. A node has
  // two leaves and a set of 256 categories, which takes 256 / 32 = 8 words.
  EXPECT_EQ(c.nodes.size(), c.node_counts.size());
  EXPECT_EQ(c.leaves.size(), 2 * c.nodes.size());
  EXPECT_EQ(c.subsets.size(), 8 * c.nodes.size());
  // The first stage of the file: threshold -4.1617846488952637, first tree
  // "0 -1 26 -1 -1 -17409 -1 -1 -1 -1 -1", leaves -0.997..., -0.389...
  EXPECT_TRUE(same_bits(c.stages[0].threshold, static_cast<float>(-4.1617846488952637) - 1e-5f));
  EXPECT_EQ(c.stages[0].ntrees, 6);
  // A child that is zero or negative is a leaf number with its sign changed: 0 is leaf 0 and -1 is
  // leaf 1 of the same tree.
  EXPECT_EQ(c.nodes[0].left, 0);
  EXPECT_EQ(c.nodes[0].right, -1);
  EXPECT_EQ(c.nodes[0].feature, 26);
  // The eight set words follow the feature index 26 in the text, so the third of them, -17409,
  // lands at index 2.
  EXPECT_EQ(c.subsets[2], -17409);
  EXPECT_EQ(c.leaves[1], static_cast<float>(-3.8938775658607483e-01));
  EXPECT_EQ(c.features.back().x, 42);
  EXPECT_EQ(c.features.back().height, 2);
}

// OpenCV loads a stage threshold as float(text) - 1e-5f: the translated text
// must give back every threshold and leaf of the record bit for bit.
TEST(CascadeRecord, TranslatedTextLoadsBackEveryThresholdBitForBit) {
  for (const RK_Cascade& cascade : real_cascades()) {
    cv::FileStorage storage(cascade.opencv_text(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
    const cv::FileNode stages = storage.getFirstTopLevelNode()["stages"];
    ASSERT_EQ(stages.size(), cascade.stages.size());
    // The record keeps its leaves in one flat array in tree order, so leaf runs on across trees
    // and stages and is not reset.
    std::size_t i = 0, leaf = 0;
    for (const cv::FileNode stage : stages) {
      EXPECT_TRUE(same_bits(opencv_loaded(stage["stageThreshold"]), cascade.stages[i].threshold)) << "stage " << i;
      for (const cv::FileNode tree : stage["weakClassifiers"]) {
        for (const cv::FileNode value : tree["leafValues"]) {
          EXPECT_TRUE(same_bits(static_cast<float>(value), cascade.leaves[leaf])) << "leaf " << leaf;
          ++leaf;
        }
      }
      ++i;
    }
    // Catches a text that stops short, whose leaves would all have matched so far.
    EXPECT_EQ(leaf, cascade.leaves.size());

    RK_Cascade again;
    std::string error;
    ASSERT_TRUE(rk_cascade_from_opencv_text(cascade.opencv_text(), again, error)) << error;
    EXPECT_EQ(record_bytes(again), record_bytes(cascade));
  }
}

// Thresholds are usually exactly reachable; close to zero, or just below a
// power of two, some are not, and the text then loads to the nearest value.
TEST(CascadeRecord, StageThresholdTextLoadsExactlyOrNearest) {
  // The fixed seed makes a failing threshold come up again on the next run.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> typical(-50.0f, 10.0f);
  for (int i = 0; i < 100000; ++i) {
    const float t = typical(random);
    ASSERT_TRUE(same_bits(opencv_loaded(rk_opencv_stage_threshold(t)), t)) << t;
  }
  const float up = std::numeric_limits<float>::infinity();
  // Near 1e-5 floats lie about 9e-13 apart, so no text value loads to 1e-30. Just below 2 the
  // threshold has steps of 2^-23, but the text value lies above 2, where steps are 2^-22, so some
  // thresholds are skipped.
  const float hard[] = {0.0f, 1e-30f, -1e-30f, 3e-7f, -3e-7f, std::nextafter(2.0f, 0.0f), std::nextafter(1.0f, 0.0f),
                        4.0f, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  for (const float t : hard) {
    const float v = rk_opencv_stage_threshold(t);
    const float gap = std::fabs(opencv_loaded(v) - t);
    // Neither neighbouring float may load closer to t; a tie is accepted. At the largest float the
    // neighbour is infinity, its gap is infinite, and the comparison still holds.
    EXPECT_LE(gap, std::fabs(opencv_loaded(std::nextafter(v, up)) - t)) << t;
    EXPECT_LE(gap, std::fabs(opencv_loaded(std::nextafter(v, -up)) - t)) << t;
  }
}

TEST(CascadeRecord, EveryTruncationOfARealRecordFails) {
  const std::vector<unsigned char> bytes = record_bytes(head_cascade());
  EXPECT_TRUE(FailsOnEveryTruncation<RK_CascadeClassifier>(bytes));
  // The bare record accepts complete but inconsistent data, so a failure here comes from the
  // reading itself and not from the classifier's check of form.
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Cascade>(bytes));
}

// Offsets of the six counts in a record of the cascade `c`.
std::vector<std::size_t> count_offsets(const RK_Cascade& c) {
  std::vector<std::size_t> at;
  // The first count stands after 25 bytes of fixed fields; each count takes 4 bytes and its
  // entries follow. For two_node_tree the counts lie at 25, 41, 49, 85, 101 and 169. A change to
  // the record layout must be repeated here and in the entry sizes below.
  std::size_t pos = 25;
  const std::size_t sizes[] = {c.stages.size() * 12, c.node_counts.size() * 4, c.nodes.size() * 16,
                               c.leaves.size() * 4, c.subsets.size() * 4};
  for (const std::size_t size : sizes) {
    at.push_back(pos);
    pos += 4 + size;
  }
  at.push_back(pos);  // the feature count
  return at;
}

TEST(CascadeRecord, CountsBeyondTheFileFailBeforeAllocating) {
  const RK_Cascade cascade = head_cascade();
  const std::vector<unsigned char> bytes = record_bytes(cascade);
  for (const std::size_t at : count_offsets(cascade)) {
    // The largest value overflows 32 bits once multiplied by an entry size, -1 is negative, and 1
    // << 24 does neither: at 16 bytes an entry it gives 268435456 bytes, so it has to be compared
    // with what is left to read.
    for (const std::int32_t count : {std::numeric_limits<std::int32_t>::max(), -1, 1 << 24}) {
      std::vector<unsigned char> bad = bytes;
      // The counts start at odd offsets such as 25, so the value is copied bytewise instead of
      // stored through an int pointer.
      std::memcpy(&bad[at], &count, sizeof count);
      RK_InStream in(bad.data(), bad.size());
      RK_CascadeClassifier classifier;
      EXPECT_EQ(classifier.read(in), nullptr) << "count " << count << " at byte " << at;
      EXPECT_TRUE(classifier.empty());
    }
  }
}

// A tiny cascade of one stage and one tree of two nodes: node 0 sends its
// category set to node 1 and the rest to leaf 0; node 1 chooses leaf 1 or 2.
RK_Cascade two_node_tree() {
  RK_Cascade c;
  c.stump_based = 0;
  c.window_width = c.window_height = c.evaluator_width = c.evaluator_height = 6;
  c.stages = {rk_cascade_stage{0, 1, -0.5f}};
  c.node_counts = {2};
  // A positive child is a node index within the tree, so left = 1 leads to node 1, while right = 0
  // is leaf 0. Node 1 ends in leaves 1 and 2, written -1 and -2.
  c.nodes = {rk_cascade_node{0, 1, 0, 0.0f}, rk_cascade_node{1, -1, -2, 0.0f}};
  c.leaves = {-1.0f, 1.0f, -1.0f};
  // Two nodes at eight words each.
  c.subsets.assign(16, 0x0F0F0F0F);
  // A feature is a block of three by three cells of the given size. Both reach the window's edge
  // exactly: 0 + 3 * 2 = 6 and 3 + 3 * 1 = 6.
  c.features = {rk_cascade_rect{0, 0, 2, 2}, rk_cascade_rect{3, 3, 1, 1}};
  return c;
}

// One way to spoil a cascade: apply alters the copy it is given, and what labels the failure
// message.
struct Fault {
  const char* what;
  std::function<void(RK_Cascade&)> apply;
};

// Each fault makes a record that reads completely but must never reach
// OpenCV, whose detector trusts its data (out-of-range reads, endless tree
// walks): the record reads, is not well formed, and the classifier refuses it.
void expect_refused(const RK_Cascade& sound, const std::vector<Fault>& faults) {
  RK_CascadeClassifier classifier;
  // The unspoiled cascade must load first, otherwise the refusals below could have a cause other
  // than the fault.
  ASSERT_TRUE(ReadsBackWhole(record_bytes(sound), classifier));
  ASSERT_FALSE(classifier.empty());
  for (const Fault& fault : faults) {
    RK_Cascade bad = sound;
    fault.apply(bad);
    const std::vector<unsigned char> bytes = record_bytes(bad);
    RK_Cascade record;
    // Shows that the bytes are complete, so the classifier's refusal further down is due to the
    // content and not to a short read.
    EXPECT_TRUE(ReadsBackWhole(bytes, record)) << fault.what;
    EXPECT_FALSE(record.well_formed()) << fault.what;
    RK_InStream in(bytes.data(), bytes.size());
    EXPECT_EQ(classifier.read(in), nullptr) << fault.what;
    EXPECT_TRUE(classifier.empty()) << fault.what;
  }
}

TEST(CascadeRecord, InconsistentStumpCascadesAreRefused) {
  // Head trees have one node and two leaves, so a left of 1 and a right of -2 both point outside
  // the tree, and the lowest int cannot be negated into a leaf number. The right-edge case goes
  // one pixel too far: with cells 2 wide in a window of 77, x becomes 72 and the block ends at 78.
  expect_refused(head_cascade(), {
      {"stage type", [](RK_Cascade& c) { c.stage_type = 1; }},
      {"Haar features", [](RK_Cascade& c) { c.feature_type = 0; }},
      {"too few categories", [](RK_Cascade& c) { c.ncategories = 224; }},
      {"empty window", [](RK_Cascade& c) { c.window_width = 0; }},
      {"no stages", [](RK_Cascade& c) { c.stages.clear(); }},
      {"stage first", [](RK_Cascade& c) { c.stages[1].first += 1; }},
      {"stage without trees", [](RK_Cascade& c) { c.stages.back().ntrees = 0; }},
      {"stages short of the trees", [](RK_Cascade& c) { c.stages.back().ntrees -= 1; }},
      {"NaN stage threshold", [](RK_Cascade& c) { c.stages[2].threshold = std::nanf(""); }},
      {"tree without nodes", [](RK_Cascade& c) { c.node_counts[3] = 0; }},
      {"feature index past the end", [](RK_Cascade& c) { c.nodes[5].feature = static_cast<int>(c.features.size()); }},
      {"negative feature index", [](RK_Cascade& c) { c.nodes[5].feature = -1; }},
      {"branch past the tree", [](RK_Cascade& c) { c.nodes[0].left = 1; }},
      {"leaf past the tree", [](RK_Cascade& c) { c.nodes[0].right = -2; }},
      {"lowest leaf", [](RK_Cascade& c) { c.nodes[0].right = std::numeric_limits<std::int32_t>::min(); }},
      {"missing leaf", [](RK_Cascade& c) { c.leaves.pop_back(); }},
      {"infinite leaf", [](RK_Cascade& c) { c.leaves[7] = std::numeric_limits<float>::infinity(); }},
      {"missing subset word", [](RK_Cascade& c) { c.subsets.pop_back(); }},
      {"feature past the right edge",
       [](RK_Cascade& c) { c.features[0].x = c.window_width - 3 * c.features[0].width + 1; }},
      {"feature past the bottom", [](RK_Cascade& c) { c.features[0].y = c.window_height; }},
      {"negative feature size", [](RK_Cascade& c) { c.features[0].width = -1; }},
  });
}

TEST(CascadeRecord, InconsistentTreesAreRefused) {
  // Node 1 leading to node 1 would never reach a leaf, on either side. The tree's leaves are 0 to
  // 2, so -3 names a fourth.
  expect_refused(two_node_tree(), {
      {"branch to itself", [](RK_Cascade& c) { c.nodes[1].left = 1; }},
      {"branch backwards", [](RK_Cascade& c) { c.nodes[1].right = 1; }},
      {"leaf past the tree's three", [](RK_Cascade& c) { c.nodes[1].right = -3; }},
  });
}

TEST(CascadeRecord, AFailedReadDropsThePreviousCascade) {
  RK_CascadeClassifier classifier;
  ASSERT_TRUE(classifier.load(head_cascade()));
  const std::vector<unsigned char> bytes = record_bytes(head_cascade());
  // One byte short, so the read fails at the very end, after nearly all of the new record has been
  // consumed.
  RK_InStream in(bytes.data(), bytes.size() - 1);
  EXPECT_EQ(classifier.read(in), nullptr);
  EXPECT_TRUE(classifier.empty());
  EXPECT_TRUE(classifier.cascade().stages.empty());
}

TEST(CascadeFrame, MovesFeaturesAndWidensTheWindow) {
  const RK_Cascade face = import_cascade(face_xml());
  const RK_Cascade head = head_cascade();
  EXPECT_EQ(head.window_width, 77);
  EXPECT_EQ(head.window_height, 77);
  EXPECT_EQ(head.evaluator_width, 77);
  ASSERT_EQ(head.features.size(), face.features.size());
  for (std::size_t i = 0; i < face.features.size(); ++i) {
    // The 45-pixel window sits at (16, 20) in the 77-pixel one, leaving 16 columns on the right
    // and 12 rows below. Offsets move, but cell sizes stay, so the detector still looks for faces
    // of the same scale.
    EXPECT_EQ(head.features[i].x, face.features[i].x + 16);
    EXPECT_EQ(head.features[i].y, face.features[i].y + 20);
    EXPECT_EQ(head.features[i].width, face.features[i].width);
  }
  RK_Cascade moved = face;
  std::string error;
  // A 45 by 45 frame has no room for the shift: the last feature, at x = 42, would move to 58. The
  // call must fail and leave the cascade as it was.
  EXPECT_FALSE(rk_frame_cascade(moved, rk_cascade_frame{45, 45, 16, 20}, error));
  EXPECT_EQ(record_bytes(moved), record_bytes(face));
}

TEST(CascadeFrame, ParsesTheFrameText) {
  struct Case {
    const char* text;
    bool ok;
    rk_cascade_frame frame;
  };
  // The form is width x height followed by two signed offsets, with nothing after them. Sizes must
  // be positive and fit an int, while an offset may be negative, as in 60x50-3+0.
  const Case cases[] = {{"77x77+16+20", true, {77, 77, 16, 20}}, {"60x50-3+0", true, {60, 50, -3, 0}},
                        {"77x77+16", false, {}},                 {"77x77+16+20x", false, {}},
                        {"0x77+1+1", false, {}},                 {"77*77+16+20", false, {}},
                        {"99999999999x7+1+1", false, {}},        {"", false, {}}};
  for (const Case& c : cases) {
    rk_cascade_frame f;
    ASSERT_EQ(rk_parse_frame(c.text, f), c.ok) << c.text;
    // For refused text just the return value is checked; f is not read.
    if (!c.ok) continue;
    EXPECT_EQ(f.width, c.frame.width);
    EXPECT_EQ(f.height, c.frame.height);
    EXPECT_EQ(f.dx, c.frame.dx);
    EXPECT_EQ(f.dy, c.frame.dy);
  }
}

}  // namespace
