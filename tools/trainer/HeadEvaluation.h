#pragma once
// The head search as a host sees it, counted for one model: held-back faces
// placed in pictures at a few fixed eye distances (EyeScene, Validation.h),
// and face-free photographs searched whole.
//
// A face counts as found when a head box and both eyes are returned and the
// box holds both of its true eyes; a box on the background or on another
// person in the photograph is counted apart (elsewhere), as neither a head
// box nor found. The error of a found face is the worse eye's distance from
// the truth in eye distances (EyeFigures). The exports hand out no box when
// the eyes are not placed, so a head box without eyes counts as a head box
// wherever it is. A face-free photograph counts a false head when a head box
// is returned at all, whether or not eyes were then placed in it; those
// that also got eyes are counted apart. The exports report only the first
// head box, so a photograph holds at most one false head here.
// Thread safety: none (the locator is not).

#include <array>
#include <cstddef>
#include <map>

#include <opencv2/core.hpp>

#include "tools/trainer/EyeLocator.h"
#include "tools/trainer/Validation.h"

struct FalseHeadFigures {
  std::size_t pictures = 0;
  std::size_t heads = 0;  // pictures with a head box
  std::size_t eyes = 0;   // of those, pictures whose eyes were also placed

  double per_picture(std::size_t count) const {
    return pictures ? static_cast<double>(count) / static_cast<double>(pictures) : 0.0;
  }
};

struct HeadFigures {
  std::map<int, EyeFigures> frontal, all;               // by eye distance in pixels
  std::map<int, EyeFigures> frontal_head_inside;         // near-frontal faces whose picture holds their head
  std::map<int, std::size_t> frontal_elsewhere, all_elsewhere;  // head boxes off the face, likewise
  std::map<int, std::array<std::size_t, 4>> frontal_missed;     // boxes without eyes, by MissedBox
  FalseHeadFigures own_size;               // face-free photographs at their own size
  FalseHeadFigures scene_size;             // the same, resized to the face pictures' size
  FalseHeadFigures scene_size_minprop;     // at that size, searched from the faces' smallest head
};

// Whether the head box holds both of the scene's true eyes.
bool HeadBoxHoldsEyes(const LocatedEyes& located, const EyeScene& scene);

// What the search of one face gave: both eyes in a box that holds them, a
// head box without eyes, a box (with eyes) that misses the face, or nothing.
enum class HeadOutcome { kFound, kHeadWithoutEyes, kElsewhere, kNoHead };
const char* HeadOutcomeName(HeadOutcome outcome);

// Searches the scene of a face placed with its eyes `eye_distance` pixels
// apart and counts it.
HeadOutcome MeasureFace(EyeLocator& locator, const EyeScene& scene, int eye_distance, HeadFigures& figures);

// Where the head box of a face whose eyes were not placed lies, the
// face's head being about 1 / kFaceHeadShare of its eye distance wide:
// elsewhere (the box misses the eyes' midpoint), on a part of the face (at
// most 0.6 of the head's side), around it (1.5 times or more), or framing it
// at about its size.
enum class MissedBox { kFraming, kPart, kAround, kElsewhere };
constexpr double kFaceHeadShare = 0.3;
MissedBox ClassifyMissedBox(const cv::Rect2d& box, const EyeScene& scene);
const char* MissedBoxName(MissedBox box);

// Searches a face-free photograph.
void MeasureFacefree(EyeLocator& locator, const cv::Mat& bgr, FalseHeadFigures& figures);
