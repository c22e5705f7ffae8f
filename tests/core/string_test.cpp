#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/RK_String.h"
#include "core/RK_Vector3D.h"
#include "tests/support/record_checks.h"
#include "tools/writers/core_writers.h"

namespace {

struct FloatCase {
  float value;
  int digits;
  const char* text;
};

TEST(StringFloatFormat, TruncatesIn32BitArithmetic) {
  const FloatCase cases[] = {
      {0.2f, 3, "0.200"},  {1.15f, 3, "1.149"}, {3.14159f, 4, "3.1415"}, {-2.5f, 3, "-2.500"},
      {-0.0f, 2, "0.00"},  {5.0f, 0, "5."},     {12.0f, 0, "12."},       {0.999f, 1, "0.9"},
      {1.1f, 3, "1.100"},  {0.001f, 3, "0.001"}, {-1.0f, 3, "-1.000"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(RK_String(c.value, c.digits).text(), c.text) << c.value << " with " << c.digits;
  }
}

TEST(StringFloatFormat, VectorTextAndAppending) {
  EXPECT_STREQ(RK_String(RK_Vector3D(1.5f, -2.0f, 0.25f), 2).text(), "(1.50,-2.00,0.25)");
  RK_String s("top+height ");
  s.append_float(0.5f + 0.6f, 3);
  s += " > 1";
  EXPECT_STREQ(s.text(), "top+height 1.100 > 1");
  EXPECT_STREQ(RK_String(-17).text(), "-17");
}

struct CompareCase {
  const char* held;
  const char* text;
  bool equal;
};

TEST(StringComparison, NewlineEndsTheComparedText) {
  const CompareCase cases[] = {
      {"LEFT EYE", "LEFT EYE\n", true},   {"LEFT EYE\n", "LEFT EYE", false}, {"", "", true},
      {"", "\n", true},                   {"RIGHT EYE", "RIGHT EYE", true},  {"RIGHT EYE", "RIGHT EYEBROW", false},
      {"RIGHT EYEBROW", "RIGHT EYE", false}, {"ab", "ab\ncd", true},         {"ab", "ac", false},
      {"", "a", false},
  };
  for (const auto& c : cases) {
    const RK_String held(c.held);
    EXPECT_EQ(held == c.text, c.equal) << '"' << c.held << "\" vs \"" << c.text << '"';
    EXPECT_EQ(held != c.text, !c.equal);
    EXPECT_EQ(held == RK_String(c.text), c.equal);
  }
}

TEST(StringOperations, LengthsAssignmentAndConcatenation) {
  RK_String s;
  EXPECT_EQ(s.length(), 0);
  EXPECT_STREQ(s.text(), "");
  s = "abc";
  s += s;
  EXPECT_STREQ(s.text(), "abcabc");
  s = s;
  EXPECT_STREQ((s + "!" + RK_String("?")).text(), "abcabc!?");
  s.clear();
  EXPECT_EQ(s.length(), 0);
}

TEST(StringRecord, RoundTripsAndFailsCleanly) {
  for (const char* text : {"", "RIGHT EYE", "with\nnewline"}) {
    RK_OutStream out;
    rk_write(out, RK_String(text));
    RK_String back("old");
    ASSERT_TRUE(ReadsBackWhole(out.bytes(), back));
    EXPECT_STREQ(back.text(), text);
    EXPECT_TRUE(FailsOnEveryTruncation<RK_String>(out.bytes()));
  }
}

TEST(StringRecord, RefusesCountsTheFileCannotHoldAndKeepsTheOldText) {
  for (std::int32_t count : {0, -1, 1000, INT32_MAX}) {
    RK_OutStream out;
    out.write_value(count);
    out.write("abc", 4);
    RK_String s("old");
    RK_InStream in(out.bytes().data(), out.size());
    EXPECT_EQ(s.read(in), nullptr) << count;
    EXPECT_STREQ(s.text(), "old");
  }
}

}  // namespace
