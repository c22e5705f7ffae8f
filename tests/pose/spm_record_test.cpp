#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/RK_Matrix.h"
#include "core/RK_SVD.h"
#include "pose/RK_SPM.h"
#include "tests/pose/record_bytes.h"
#include "tests/support/record_checks.h"
#include "tools/writers/spm_writers.h"

namespace {

RK_SVD Decomposition(std::int32_t rows, std::int32_t cols, float seed) {
  RK_Matrix a(rows, cols);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) a[r][c] = seed + static_cast<float>(r * cols + c * c);
  }
  return RK_SVD(a);
}

RK_SPM SampleSpm() {
  RK_SPM spm;
  spm.version = 3;
  RK_IndexedAnnotation chin;
  chin.label = "CHIN";
  for (unsigned v : {4u, 8u, 15u}) chin.append(v);
  spm.annotations.code = 5;
  spm.annotations.append(chin);
  spm.indices.resize(2, 4);
  for (std::int32_t i = 2; i <= 4; ++i) spm.indices[i] = static_cast<unsigned>(100 * i);
  spm.decompositions.append(Decomposition(3, 2, 1.0f));
  spm.decompositions.append(Decomposition(4, 3, -2.0f));
  spm.angle_min = -45;
  spm.angle_max = 20;
  return spm;
}

void ExpectSameMatrix(const RK_Matrix& read, const RK_Matrix& written) {
  ASSERT_EQ(read.rows(), written.rows());
  ASSERT_EQ(read.cols(), written.cols());
  for (std::int32_t r = 0; r < read.rows(); ++r) {
    for (std::int32_t c = 0; c < read.cols(); ++c) EXPECT_EQ(read[r][c], written[r][c]);
  }
}

TEST(SpmRecord, RoundTripsTheStoredMembersAndKeepsTheOthers) {
  const RK_SPM written = SampleSpm();
  RK_SPM read;
  ASSERT_TRUE(ReadsBackWhole(RecordBytes(written), read));
  EXPECT_EQ(read.version, 3);
  EXPECT_EQ(read.annotations.code, 5);
  ASSERT_EQ(read.annotations.count(), 1);
  EXPECT_STREQ(read.annotations[0].label.text(), "CHIN");
  ASSERT_EQ(read.annotations[0].count(), 3);
  EXPECT_EQ(read.annotations[0][2], 15u);
  ASSERT_EQ(read.indices.first(), 2);
  ASSERT_EQ(read.indices.last(), 4);
  EXPECT_EQ(read.indices[3], 300u);
  ASSERT_EQ(read.decompositions.count(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    const RK_SVD& a = read.decompositions[i];
    const RK_SVD& b = written.decompositions[i];
    EXPECT_EQ(a.threshold, b.threshold);
    ExpectSameMatrix(a.u, b.u);
    ExpectSameMatrix(a.v, b.v);
    ASSERT_EQ(a.w.length(), b.w.length());
    for (std::int32_t k = 0; k < a.w.length(); ++k) EXPECT_EQ(a.w[k], b.w[k]);
  }
  EXPECT_EQ(read.angle_min, -45);
  EXPECT_EQ(read.angle_max, 20);
  // Members the record does not hold keep their construction values.
  EXPECT_EQ(read.first_value, 256);
  EXPECT_EQ(read.second_value, 0);
  EXPECT_EQ(read.angle_third, 0);
  EXPECT_EQ(read.carried_vector.x, 7.0f);
  EXPECT_EQ(read.second_annotations.count(), 0);
}

// Version, empty model (code and count), empty index array (three int64),
// no decompositions and the two angles: 4 + 4 + 4 + 24 + 4 + 4 + 4 bytes.
TEST(SpmRecord, EmptyRecordIsFortyEightBytes) {
  RK_OutStream out;
  for (std::int32_t v : {1, 1, 0}) out.write_value(v);
  for (std::int64_t v : {0, 0, -1}) out.write_value(v);
  for (std::int32_t v : {0, -10, 10}) out.write_value(v);
  ASSERT_EQ(out.size(), 48u);
  EXPECT_EQ(RK_SPM::kMinRecordBytes, 48u);
  RK_SPM spm;
  ASSERT_TRUE(ReadsBackWhole(out.bytes(), spm));
  EXPECT_EQ(spm.annotations.count(), 0);
  EXPECT_TRUE(spm.indices.empty());
  EXPECT_EQ(spm.decompositions.count(), 0);
  EXPECT_EQ(spm.angle_min, -10);
  EXPECT_EQ(spm.angle_max, 10);
  EXPECT_EQ(RecordBytes(RK_SPM()).size(), 48u);
}

TEST(SpmRecord, EveryTruncationFails) { EXPECT_TRUE(FailsOnEveryTruncation<RK_SPM>(RecordBytes(SampleSpm()))); }

TEST(SpmRecord, FailingDecompositionFailsTheReadAndEmptiesTheList) {
  RK_SPM written = SampleSpm();
  written.decompositions[1].w.resize(2);  // u and v have three columns
  const std::vector<unsigned char> bytes = RecordBytes(written);
  RK_SPM read = SampleSpm();
  RK_InStream in(bytes.data(), bytes.size());
  EXPECT_EQ(read.Read(in), nullptr);
  EXPECT_EQ(read.decompositions.count(), 0);
}

// Without decompositions the record ends with their count and the two
// angles; the count is replaced by ones the data cannot hold.
TEST(SpmRecord, HostileDecompositionCountsFail) {
  RK_SPM spm = SampleSpm();
  spm.decompositions.clear();
  std::vector<unsigned char> bytes = RecordBytes(spm);
  const std::size_t count_at = bytes.size() - 12;
  for (std::int32_t hostile : {0x7fffffff, 0x01000000, -1}) {
    for (int b = 0; b < 4; ++b) bytes[count_at + b] = static_cast<unsigned char>(static_cast<std::uint32_t>(hostile) >> (8 * b));
    RK_SPM read;
    RK_InStream in(bytes.data(), bytes.size());
    EXPECT_EQ(read.Read(in), nullptr) << hostile;
  }
}

}  // namespace
