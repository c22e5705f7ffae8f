#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/host_library.h"

namespace {

TEST(Exports, OnlyThePvFunctionsAreVisible) {
  const std::string command = std::string(OSPREL_NM) + " -D --defined-only " + OSPREL_LIBRARY;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, kind, name;
    fields >> address >> kind >> name;
    if (!name.empty()) names.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  const std::set<std::string> expected = {
      "PV_Initialize",       "PV_SetDetectionParams",    "PV_ProcessImage",   "PV_ProcessImageEx",
      "PV_GetFaceData",      "PV_GetEyes",               "PV_NumOfAnnotations", "PV_AnnotationLabel",
      "PV_AnnotationNumOfPoints", "PV_AnnotationPoint", "PV_GetLastError",   "PV_GetVersion"};
  EXPECT_EQ(names, expected);
}

TEST(Exports, AnswersBeforeInitialisation) {
  HostLibrary lib;
  EXPECT_STREQ(lib.GetLastError(), "Osprel Not Loaded");
  EXPECT_STREQ(lib.GetVersion(), "v4.0.0.1");
  EXPECT_EQ(lib.GetVersion(), lib.GetVersion());
}

// One refusal each, in the order of checks: the message says which check
// came first.
struct Refusal {
  const char* what;
  std::function<long(HostLibrary&)> call;
  long result;
  const char* message;
};

TEST(Exports, GettersRefuseInTheirFixedOrderBeforeAnyPicture) {
  float* p = nullptr;
  const Refusal refusals[] = {
      {"GetFaceData null", [&](HostLibrary& l) { return l.GetFaceData(nullptr, &p); }, 0,
       "PV_GetFaceData Error! p_botleft or p_topright = NULL"},
      {"GetFaceData", [&](HostLibrary& l) { return l.GetFaceData(&p, &p); }, 0,
       "PV_GetFaceData Error! image not processed or head not found"},
      {"GetEyes null", [&](HostLibrary& l) { return l.GetEyes(&p, nullptr); }, 0,
       "PV_GetEyes Error! p_reye or p_leye = NULL"},
      {"GetEyes", [&](HostLibrary& l) { return l.GetEyes(&p, &p); }, 0,
       "PV_GetEyes Error! image not processed or head not found"},
      {"NumOfAnnotations", [&](HostLibrary& l) { return l.NumOfAnnotations(); }, -1,
       "PV_NumOfAnnotations Error! image not processed or head not found"},
      {"AnnotationLabel", [&](HostLibrary& l) { return l.AnnotationLabel(0) ? 1L : 0L; }, 0,
       "PV_AnnotationLabel Error! image not processed or head not found"},
      {"AnnotationNumOfPoints", [&](HostLibrary& l) { return l.AnnotationNumOfPoints(~0u); }, -1,
       "PV_AnnotationNumOfPoints Error! image not processed or head not found"},
      {"AnnotationPoint null", [&](HostLibrary& l) { return l.AnnotationPoint(0, 0, nullptr); }, -1,
       "PV_AnnotationPoint Error! image not processed or head not found"},
  };
  HostLibrary lib;
  for (const auto& r : refusals) {
    EXPECT_EQ(r.call(lib), r.result) << r.what;
    EXPECT_EQ(lib.last_error(), r.message) << r.what;
  }
  EXPECT_EQ(p, nullptr) << "a refusal stores nothing";
}

TEST(Exports, WithoutFineDetailTheAnnotationGettersSaySo) {
  HostLibrary lib;
  EXPECT_EQ(lib.Initialize("/nonexistent-osprel-models", 0), 0);
  EXPECT_EQ(lib.last_error(), "Osprel Not Loaded") << "a failed load sets no text";
  float* p = nullptr;
  EXPECT_EQ(lib.NumOfAnnotations(), -1);
  EXPECT_EQ(lib.last_error(), "PV_NumOfAnnotations Error! Osprel initialized without fine detail");
  EXPECT_EQ(lib.AnnotationLabel(0), nullptr);
  EXPECT_EQ(lib.last_error(), "PV_AnnotationLabel Error! Osprel initialized without fine detail");
  EXPECT_EQ(lib.AnnotationNumOfPoints(0), -1);
  EXPECT_EQ(lib.last_error(), "PV_AnnotationNumOfPoints Error! Osprel initialized without fine detail");
  EXPECT_EQ(lib.AnnotationPoint(0, 0, &p), -1);
  EXPECT_EQ(lib.last_error(), "PV_AnnotationPoint Error! Osprel initialized without fine detail");
  EXPECT_EQ(lib.GetEyes(&p, &p), 0);
  EXPECT_EQ(lib.last_error(), "PV_GetEyes Error! image not processed or head not found");
  EXPECT_EQ(lib.Initialize("/nonexistent-osprel-models", 1), 0);
  EXPECT_EQ(lib.NumOfAnnotations(), -1);
  EXPECT_EQ(lib.last_error(), "PV_NumOfAnnotations Error! image not processed or head not found")
      << "a failed fine-detail load turns fine detail back on";
}

TEST(Exports, DetectionParamsAndPictureRefusals) {
  HostLibrary lib;
  EXPECT_EQ(lib.SetDetectionParams(0.0f, 0.99f, 0.001f, 0.999f, 0.001f, 0.999f), 0);
  EXPECT_EQ(lib.last_error(), "Error: SetDetectionParams(), minprop 0.000 <= 0");
  EXPECT_EQ(lib.SetDetectionParams(0.3f, 0.9f, 0.1f, 0.8f, 0.1f, 0.8f), 1);
  EXPECT_EQ(lib.last_error(), "Error: SetDetectionParams(), minprop 0.000 <= 0") << "success keeps the old text";

  const std::vector<unsigned char> picture(30 * 20 * 3, 128);
  EXPECT_EQ(lib.ProcessImage(30, 20, picture.data(), 5, 0), -1);
  EXPECT_EQ(lib.last_error(), "im_type>4");
  EXPECT_EQ(lib.ProcessImage(30, 20, picture.data(), -1, 0), -1);
  EXPECT_EQ(lib.last_error(), "im_type<0");
  EXPECT_EQ(lib.ProcessImage(30, 20, nullptr, 0, 0), -1);
  EXPECT_EQ(lib.last_error(), "p_data = 0");
  EXPECT_EQ(lib.ProcessImageEx(30, 20, picture.data(), picture.size() - 1, 0, 0), -1);
  EXPECT_EQ(lib.last_error(), "Failed to set image, *p_data probably not large enough");
  EXPECT_EQ(lib.ProcessImage(3, 2, reinterpret_cast<const unsigned char*>(64), 0, 0), -1);
  EXPECT_EQ(lib.last_error(), "Failed to set image, *p_data probably not large enough");
}

}  // namespace
