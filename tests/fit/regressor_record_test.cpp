// Regressor records: ReadRegressor's failures, every kind through its writer
// and back, every truncation, inconsistent records, the two RK_PDBT
// versions, compact leaves and the RK_LS version-1 record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fit/RK_GBT.h"
#include "fit/RK_LS.h"
#include "fit/RK_PDBF.h"
#include "fit/RK_PDBT.h"
#include "fit/RK_TreeRegressor.h"
#include "tests/fit/regressor_fixtures.h"
#include "tools/writers/core_writers.h"
#include "tools/writers/numeric_writers.h"

namespace {

template <class T>
std::vector<unsigned char> BytesOf(const T& value) {
  std::vector<unsigned char> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// Replaces the one occurrence of `from`'s bytes in `record` by `to`'s.
template <class T>
::testing::AssertionResult Patch(std::vector<unsigned char>& record, T from, T to) {
  const std::vector<unsigned char> pattern = BytesOf(from);
  const auto at = std::search(record.begin(), record.end(), pattern.begin(), pattern.end());
  if (at == record.end()) return ::testing::AssertionFailure() << "pattern not found";
  if (std::search(at + 1, record.end(), pattern.begin(), pattern.end()) != record.end()) {
    return ::testing::AssertionFailure() << "pattern found twice";
  }
  const std::vector<unsigned char> replacement = BytesOf(to);
  std::copy(replacement.begin(), replacement.end(), at);
  return ::testing::AssertionSuccess();
}

bool Contains(const std::vector<unsigned char>& record, const std::vector<unsigned char>& part) {
  return std::search(record.begin(), record.end(), part.begin(), part.end()) != record.end();
}

std::vector<unsigned char> PdbtBytes(const RK_PDBT& pdbt, std::int32_t version) {
  RK_OutStream out;
  out.write_value(RK_VectorRegressor::kPDBT);
  EXPECT_TRUE(rk_write(out, pdbt, version));
  return out.bytes();
}

// Leaves of integers 0 .. 255 that hold both ends survive the byte
// quantisation exactly.
RK_PDBT WholeLeafPdbt(std::mt19937& rng) {
  std::vector<RefTree> refs;
  RK_PDBT pdbt = RandomPdbt(rng, false, 4, 3, 3, 5, 300, refs);
  for (std::int32_t t = 0; t < pdbt.m_trees.count(); ++t) {
    RK_Tree whole;
    for (const RK_TreeNode& node : pdbt.m_trees[t].nodes()) {
      if (!node.is_leaf) {
        EXPECT_TRUE(whole.AddSplit(node.threshold, node.feature, node.tag));
        continue;
      }
      std::vector<float> value = {0.0f, 255.0f};
      for (std::int32_t i = 2; i < 5; ++i) value.push_back(static_cast<float>(rng() % 256));
      EXPECT_TRUE(whole.AddLeaf(value.data(), 5, node.tag));
    }
    pdbt.m_trees[t] = whole;
  }
  return pdbt;
}

// Small random models of every kind, stored.
std::vector<std::vector<unsigned char>> SmallRecords() {
  std::mt19937 rng(21);
  std::vector<RefTree> trees;
  std::vector<RefFern> ferns;
  RefTree tree;
  return {Stored(RandomGbt(rng, 2, 2, 6, 3, 40, trees)),
          Stored(RandomPdbf(rng, false, 2, 2, 3, 10, ferns)),
          Stored(RandomPdbf(rng, true, 2, 2, 3, 10, ferns)),
          Stored(WholeLeafPdbt(rng)),
          PdbtBytes(RandomPdbt(rng, true, 2, 2, 2, 3, 10, trees), 1),
          Stored(RandomTreeRegressor(rng, 2, 6, 3, true, tree)),
          Stored(RandomLs(rng, RK_LS::kPixelDifferences, false, 3, 2, 10)),
          Stored(RandomLs(rng, RK_LS::kSamples, true, 3, 2, 10))};
}

std::vector<unsigned char> Ints(std::initializer_list<std::int32_t> values) {
  RK_OutStream out;
  for (std::int32_t v : values) out.write_value(v);
  return out.bytes();
}

TEST(RegressorRecord, ReadRegressorNamesWhatFailed) {
  struct Case {
    std::vector<unsigned char> bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{}, kReadRegressorTypeError},
      {{1, 0, 0}, kReadRegressorTypeError},
      {Ints({5}), kReadRegressorUnknownError},
      {Ints({-1}), kReadRegressorUnknownError},
      {Ints({0}), RecordError(0)},
      {Ints({1}), RecordError(1)},
      {Ints({2}), RecordError(2)},
      {Ints({3}), RecordError(3)},
      {Ints({4, 2}), RecordError(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    RK_InStream in(c.bytes.data(), c.bytes.size());
    RK_String error("before");
    EXPECT_FALSE(ReadRegressor(in, error));
    EXPECT_EQ(std::string(error.text()), c.error);
  }
  EXPECT_EQ(RecordError(3), "ReadRegressor() Error! failed to read regressor of type 3\n");
}

TEST(RegressorRecord, EveryKindReadsBackToTheSameRecord) {
  const char* const names[] = {"GBT", "PDBF", "PDBT", "Tree", "LS"};
  for (const std::vector<unsigned char>& bytes : SmallRecords()) {
    RK_InStream in(bytes.data(), bytes.size());
    RK_String error("untouched");
    const std::unique_ptr<RK_VectorRegressor> read = ReadRegressor(in, error);
    ASSERT_TRUE(read) << error.text();
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_STREQ(error.text(), "untouched");
    RK_String name;
    SCOPED_TRACE(read->TypeName(name).text());
    EXPECT_STREQ(name.text(), names[read->type_code()]);
    std::int32_t code = 0;
    std::memcpy(&code, bytes.data(), sizeof code);
    EXPECT_EQ(read->type_code(), code);
    if (code == RK_VectorRegressor::kPDBT) {
      std::int32_t version = 0;
      std::memcpy(&version, bytes.data() + 4, sizeof version);
      EXPECT_EQ(PdbtBytes(static_cast<const RK_PDBT&>(*read), version), bytes);
    } else {
      EXPECT_EQ(Stored(*read), bytes);
    }
  }
}

TEST(RegressorRecord, EveryTruncationFailsWithTheReason) {
  for (const std::vector<unsigned char>& bytes : SmallRecords()) {
    std::int32_t code = 0;
    std::memcpy(&code, bytes.data(), sizeof code);
    SCOPED_TRACE(testing::Message() << "type " << code << ", " << bytes.size() << " bytes");
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      const std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      RK_InStream in(prefix.data(), prefix.size());
      RK_String error;
      ASSERT_FALSE(ReadRegressor(in, error)) << "accepted at " << n << " bytes";
      ASSERT_EQ(std::string(error.text()), n < 4 ? std::string(kReadRegressorTypeError) : RecordError(code)) << n;
    }
  }
}

TEST(RegressorRecord, RecordsTheEvaluationCouldNotUseAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::mt19937 rng(22);
  std::vector<RefTree> trees;
  std::vector<RefFern> ferns;
  RefTree tree;
  const RK_PDBT pdbt = RandomPdbt(rng, false, 3, 3, 4, 3, 20, trees);
  const RK_PDBF pdbf = RandomPdbf(rng, false, 3, 3, 2, 20, ferns);
  const RK_LS ls = RandomLs(rng, RK_LS::kPixelDifferences, false, 4, 3, 20);
  const RK_TreeRegressor single = RandomTreeRegressor(rng, 3, 10, 2, true, tree);
  std::vector<RefTree> gbt_trees;
  RK_GBT gbt = RandomGbt(rng, 1, 0, 6, 2, 40, gbt_trees);  // one leaf
  RK_Tree& marked = gbt.m_trees.append_slot();              // and a stump with marked values
  const float leaves[4] = {1234.5f, 2.0f, 3.0f, 4.0f};
  ASSERT_TRUE(marked.AddSplit(987.25f, 77777, 0));
  ASSERT_TRUE(marked.AddLeaf(leaves, 2, 0));
  ASSERT_TRUE(marked.AddLeaf(leaves + 2, 2, 0));

  struct Case {
    const char* what;
    std::function<std::vector<unsigned char>()> record;
  };
  const auto pdbt_with = [&pdbt](const std::function<void(RK_PDBT&)>& change) {
    RK_PDBT copy = pdbt;
    change(copy);
    return PdbtBytes(copy, 1);
  };
  const auto pdbf_with = [&pdbf](const std::function<void(RK_PDBF&)>& change) {
    RK_PDBF copy = pdbf;
    change(copy);
    return Stored(copy);
  };
  const auto ls_with = [&ls](const std::function<void(RK_LS&)>& change) {
    RK_LS copy = ls;
    change(copy);
    return Stored(copy);
  };
  const auto gbt_patched = [&gbt](auto from, auto to) {
    std::vector<unsigned char> bytes = Stored(gbt);
    EXPECT_TRUE(Patch(bytes, from, to));
    return bytes;
  };
  const std::vector<Case> cases = {
      {"PDBT negative pair index", [&] { return pdbt_with([](RK_PDBT& m) { m.m_tree_coords[1][2].y = -1; }); }},
      {"PDBT negative unused pair index", [&] { return pdbt_with([](RK_PDBT& m) { m.m_coords[0].x = -3; }); }},
      {"PDBT pair list missing", [&] {
         return pdbt_with([](RK_PDBT& m) {
           RK_List<RK_List<rk_coord>> two;
           two.append(m.m_tree_coords[0]);
           two.append(m.m_tree_coords[1]);
           m.m_tree_coords = two;
         });
       }},
      {"PDBT pair list too short", [&] {
         return pdbt_with([](RK_PDBT& m) {
           RK_List<rk_coord> three;
           for (std::int32_t i = 0; i < 3; ++i) three.append(m.m_tree_coords[2][i]);
           m.m_tree_coords[2] = three;
         });
       }},
      {"PDBT shared list too short", [&] {
         return pdbt_with([](RK_PDBT& m) {
           m.m_single_coords = true;
           m.m_coords.clear();
         });
       }},
      {"PDBT feature beyond the pairs", [&] { return pdbt_with([](RK_PDBT& m) { m.m_n_features = 0; }); }},
      {"PDBT leaves longer than the outputs", [&] {
         return pdbt_with([](RK_PDBT& m) {
           m.m_n_outputs = 2;
           m.m_base.resize(2);
         });
       }},
      {"PDBT base shorter than the outputs", [&] { return pdbt_with([](RK_PDBT& m) { m.m_base.resize(2); }); }},
      {"PDBF fern with a threshold too many", [&] { return pdbf_with([](RK_PDBF& m) { m.m_n_features = 2; }); }},
      {"PDBF fern over 31 features", [&] { return pdbf_with([](RK_PDBF& m) { m.m_n_features = 31; }); }},
      {"PDBF bin missing", [&] { return pdbf_with([](RK_PDBF& m) { m.m_ferns[2].m_bins.resize(0, 6); }); }},
      {"PDBF bins from 1", [&] { return pdbf_with([](RK_PDBF& m) { m.m_ferns[0].m_bins.resize(1, 8); }); }},
      {"PDBF short bin", [&] { return pdbf_with([](RK_PDBF& m) { m.m_ferns[1].m_bins[5].resize(1); }); }},
      {"PDBF NaN threshold", [&] { return pdbf_with([nan](RK_PDBF& m) { m.m_ferns[1].m_thresholds[2] = nan; }); }},
      {"PDBF infinite bin value", [&] { return pdbf_with([inf](RK_PDBF& m) { m.m_ferns[0].m_bins[3][1] = -inf; }); }},
      {"PDBF negative pair index", [&] { return pdbf_with([](RK_PDBF& m) { m.m_fern_coords[0][0].x = -1; }); }},
      {"PDBF pair list missing", [&] { return pdbf_with([](RK_PDBF& m) { m.m_fern_coords.clear(); }); }},
      {"GBT NaN threshold", [&] { return gbt_patched(987.25f, nan); }},
      {"GBT infinite leaf", [&] { return gbt_patched(1234.5f, inf); }},
      {"GBT negative feature", [&] { return gbt_patched(std::int32_t{77777}, std::int32_t{-1}); }},
      {"GBT base shorter than the outputs", [&] {
         RK_GBT copy = gbt;
         copy.m_base.resize(1);
         return Stored(copy);
       }},
      {"Tree leaves shorter than the outputs", [&] {
         RK_TreeRegressor copy = single;
         copy.m_n_outputs = 3;
         return Stored(copy);
       }},
      {"Tree offsets shorter than the leaves", [&] {
         RK_TreeRegressor copy = single;
         copy.m_tree.m_offset.resize(1);
         return Stored(copy);
       }},
      {"LS unknown feature type", [&] { return ls_with([](RK_LS& m) { m.m_type = 3; }); }},
      {"LS rows other than the outputs", [&] { return ls_with([](RK_LS& m) { m.m_n_outputs = 4; }); }},
      {"LS columns other than the features", [&] { return ls_with([](RK_LS& m) { m.m_R.resize(3, 5); }); }},
      {"LS fewer pairs than features", [&] { return ls_with([](RK_LS& m) { m.m_n_features = 7; m.m_R.resize(3, 7); }); }},
      {"LS negative pair index", [&] { return ls_with([](RK_LS& m) { m.m_coords[5].y = -2; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<unsigned char> bytes = c.record();
    std::int32_t code = 0;
    std::memcpy(&code, bytes.data(), sizeof code);
    EXPECT_TRUE(Refused(bytes, code));
  }
  // The unchanged models are accepted.
  for (const std::vector<unsigned char>& bytes : {PdbtBytes(pdbt, 1), Stored(pdbf), Stored(ls), Stored(single), Stored(gbt)}) {
    EXPECT_TRUE(ReadBack(bytes));
  }
}

// Whatever a damaged record holds, a regressor that reads from it predicts
// within its vectors for an input its owner accepted (longer than
// max_input_index()); the sanitizer build sees any stray access.
TEST(RegressorRecord, AcceptedDamagedRecordsEvaluateWithinBounds) {
  std::mt19937 rng(28);
  RK_Vector output;
  int accepted = 0;
  for (const std::vector<unsigned char>& valid : SmallRecords()) {
    for (std::size_t at = 4; at < valid.size(); ++at) {
      for (unsigned char value : {0x00, 0xff, 0x80, valid[at] ^ 0x01, valid[at] ^ 0x40}) {
        std::vector<unsigned char> damaged = valid;
        damaged[at] = value;
        RK_InStream in(damaged.data(), damaged.size());
        RK_String error;
        const std::unique_ptr<RK_VectorRegressor> read = ReadRegressor(in, error);
        if (!read || read->max_input_index() >= 4096) continue;
        ++accepted;
        read->Predict(output, RandomSamples(rng, read->max_input_index() + 1));
      }
    }
  }
  EXPECT_GT(accepted, 0);
}

TEST(RegressorRecord, PdbtVersionsOneAndTwoGiveTheSameModel) {
  std::mt19937 rng(23);
  const RK_PDBT pdbt = WholeLeafPdbt(rng);
  const std::vector<unsigned char> full = PdbtBytes(pdbt, 1);
  const std::vector<unsigned char> compact = PdbtBytes(pdbt, 2);
  EXPECT_LT(compact.size(), full.size());
  const std::unique_ptr<RK_VectorRegressor> from_full = ReadBack(full);
  const std::unique_ptr<RK_VectorRegressor> from_compact = ReadBack(compact);
  ASSERT_TRUE(from_full && from_compact);
  // Same model: each writes both records again byte for byte.
  for (const RK_VectorRegressor* read : {from_full.get(), from_compact.get()}) {
    EXPECT_EQ(PdbtBytes(static_cast<const RK_PDBT&>(*read), 1), full);
    EXPECT_EQ(PdbtBytes(static_cast<const RK_PDBT&>(*read), 2), compact);
  }
  RK_Vector a, b;
  for (int trial = 0; trial < 5; ++trial) {
    const RK_Vector input = RandomSamples(rng, 300);
    from_full->Predict(a, input);
    from_compact->Predict(b, input);
    ASSERT_EQ(a.length(), 5);
    ASSERT_EQ(b.length(), 5);
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(a[i], b[i]);
  }
}

// A compact leaf as stored: minimum, range, then the Array record of bytes.
std::vector<unsigned char> CompactLeaf(float minimum, float range, const std::vector<unsigned char>& bytes) {
  RK_OutStream out;
  out.write_value(minimum);
  out.write_value(range);
  for (std::int64_t v : {static_cast<std::int64_t>(bytes.size()), std::int64_t{0}, static_cast<std::int64_t>(bytes.size()) - 1}) {
    out.write_value(v);
  }
  out.write(bytes.data(), bytes.size());
  return out.bytes();
}

TEST(RegressorRecord, CompactLeavesCarryTheirByteQuantisation) {
  struct Case {
    std::vector<float> leaf;
    float minimum, range;
    std::vector<unsigned char> bytes;
    std::vector<float> read;  // byte * (range / 255) + minimum
  };
  const float step = 2.0f / 255.0f;
  const std::vector<Case> cases = {
      // trunc((v + 1) * 255 / 2)
      {{-1.0f, 0.0f, 0.5f, 1.0f}, -1.0f, 2.0f, {0, 127, 191, 255}, {-1.0f, 127.0f * step - 1.0f, 191.0f * step - 1.0f, 255.0f * step - 1.0f}},
      {{0.3f, 0.3f, 0.3f}, 0.3f, 0.0f, {0, 0, 0}, {0.3f, 0.3f, 0.3f}},  // all equal: range 0, no division
      {{5.0f, -2.0f}, -2.0f, 7.0f, {255, 0}, {255.0f * (7.0f / 255.0f) - 2.0f, -2.0f}},
  };
  std::mt19937 rng(24);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.range);
    const auto n = static_cast<std::int32_t>(c.leaf.size());
    std::vector<RefTree> refs;
    RK_PDBT pdbt = RandomPdbt(rng, true, 1, 3, 2, n, 10, refs);
    pdbt.m_base.fill(0.0f);
    pdbt.m_shrinkage = 1.0f;
    pdbt.m_trees[0].clear_nodes();
    ASSERT_TRUE(pdbt.m_trees[0].AddLeaf(c.leaf.data(), n, 0));
    const std::vector<unsigned char> compact = PdbtBytes(pdbt, 2);
    EXPECT_TRUE(Contains(compact, CompactLeaf(c.minimum, c.range, c.bytes)));
    const std::unique_ptr<RK_VectorRegressor> from_full = ReadBack(PdbtBytes(pdbt, 1));
    const std::unique_ptr<RK_VectorRegressor> from_compact = ReadBack(compact);
    ASSERT_TRUE(from_full && from_compact);
    const RK_Vector input = RandomSamples(rng, 10);
    RK_Vector exact, quantised;
    from_full->Predict(exact, input);
    from_compact->Predict(quantised, input);
    ASSERT_EQ(exact.length(), n);
    ASSERT_EQ(quantised.length(), n);
    for (std::int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(exact[i], c.leaf[static_cast<std::size_t>(i)]);
      EXPECT_EQ(quantised[i], c.read[static_cast<std::size_t>(i)]);
    }
  }
}

TEST(RegressorRecord, CompactFormRefusesWhatItCannotHold) {
  std::mt19937 rng(26);
  std::vector<RefTree> refs;
  RK_PDBT pdbt = RandomPdbt(rng, true, 1, 2, 2, 2, 10, refs);
  RK_OutStream fits;
  EXPECT_TRUE(rk_write(fits, pdbt));
  RK_PDBT wide = pdbt;
  wide.m_coords[0].y = 65536;
  RK_OutStream out;
  EXPECT_FALSE(rk_write(out, wide));
  const float huge[2] = {-3e38f, 3e38f};
  pdbt.m_trees[0].clear_nodes();
  ASSERT_TRUE(pdbt.m_trees[0].AddLeaf(huge, 2, 0));
  RK_OutStream overflow;
  EXPECT_FALSE(rk_write(overflow, pdbt));
  RK_OutStream full;
  EXPECT_TRUE(rk_write(full, pdbt, 1));
}

TEST(RegressorRecord, LsVersionOneIsPixelDifferencesWithoutNormalisation) {
  // Features in[0] - in[1] and in[2] - in[3]; R = (2 3), base 1.
  RK_OutStream out;
  for (std::int32_t v : {4, 1, 2, 4, 1}) out.write_value(v);  // code, version, features, samples, outputs
  RK_List<rk_coord> pairs;
  pairs.append(rk_coord{0, 1});
  pairs.append(rk_coord{2, 3});
  rk_write(out, pairs);
  RK_Matrix r(1, 2);
  r[0][0] = 2.0f;
  r[0][1] = 3.0f;
  rk_write(out, r);
  rk_write(out, ToVector({1.0f}));
  const std::vector<unsigned char> version1 = out.bytes();

  // Read over a model that was normalising raw samples.
  std::mt19937 rng(27);
  RK_LS ls = RandomLs(rng, RK_LS::kSamples, true, 3, 2, 10);
  RK_InStream in(version1.data() + 4, version1.size() - 4);
  ASSERT_TRUE(ls.Read(in));
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(ls.m_type, RK_LS::kPixelDifferences);
  EXPECT_FALSE(ls.m_normalize);
  RK_Vector output;
  ls.Predict(output, ToVector({5.0f, 1.0f, 2.0f, 7.0f}));
  ASSERT_EQ(output.length(), 1);
  EXPECT_EQ(output[0], 2.0f * 4.0f + 3.0f * -5.0f + 1.0f);
  // Written back, it is a version-2 record that reads to the same model.
  const std::unique_ptr<RK_VectorRegressor> again = ReadBack(Stored(ls));
  ASSERT_TRUE(again);
  again->Predict(output, ToVector({5.0f, 1.0f, 2.0f, 7.0f}));
  EXPECT_EQ(output[0], -6.0f);
}

}  // namespace
