#pragma once
// RK_Engine: the one object behind the exported functions. It owns every
// model, the detection parameters, the per-picture results and the error
// text; the library holds a single instance from load to unload. Models are
// read once by `initialize`; `process_image` runs the pipeline on one picture
// and leaves its results in `head`. The working grey picture is a member
// too, kept between pictures so that one of the same size reuses it.
// Thread safety: none. The host serialises every call.

#include <cstddef>
#include <cstdint>

#include "core/RK_Array2D.h"
#include "core/RK_String.h"
#include "core/RK_Vector2D.h"
#include "detect/RK_CascadeClassifier.h"
#include "detect/RK_SingleHead.h"
#include "detect/XFaceFinder.h"
#include "engine/pipeline_geometry.h"
#include "fit/RK_AnnoConverter.h"
#include "fit/RK_FitErrorModel.h"
#include "fit/RK_RegressorCascade.h"
#include "pose/RK_AutoMesh.h"
#include "pose/RK_PoseSet.h"

class RK_InStream;
struct DataFileModels;

// Where and at what sizes the head search looks, as proportions of the picture.
struct RK_DetectionParams {
  float minprop = 0.2f;
  float maxprop = 0.99f;
  float top = 0.001f;
  float height = 0.999f;
  float left = 0.001f;
  float width = 0.999f;
};

class RK_Engine {
 public:
  RK_Engine();
  virtual ~RK_Engine();
  RK_Engine(const RK_Engine&) = delete;
  RK_Engine& operator=(const RK_Engine&) = delete;

  // Reads KTR.data (fine detail) or HS.data from data_dir, once: after the
  // first success later calls return true and change nothing. A null or
  // empty data_dir names no folder and is refused.
  bool initialize(const char* data_dir, bool fine_detail);
  bool load_full(const char* path);
  bool load_head_search(const char* path);
  // The same reads from an open stream (the file layouts of KTR.data and HS.data).
  bool read_full(RK_InStream& in);
  bool read_head_search(RK_InStream& in);

  // Landmark fitting on the picture and head box in `head`: the grey
  // picture, the mean shape placed on eye guesses inside the head box, one
  // refinement from stage 0 and three from half the stage count, and the
  // absolute fit error. Leaves the shape in head.fitted and the error in
  // head.fit_error.
  void fit_landmarks();
  // Conversion of the fitted shape into the output set (in head.fitted), the
  // output annotations in caller pixels and the eyes from the converted
  // eye annotations. False when the converter refuses the shape.
  bool convert_landmarks();
  // The pose of the converted set (head.pose_index, head.head_rotation) and
  // the head check: the canonical face image, then the network check and,
  // when that refuses, the verify cascade. Sets head.head_ok.
  void estimate_pose();
  bool check_head();
  // The canonical face image of the converted set for a rotation whose
  // components are already negated; false when it cannot be verified.
  bool WarpHead(const RK_Vector3D& rotation, RK_Array2D<unsigned char>& output);

  // The data-file records' targets: this engine's models.
  DataFileModels models();
  // After a full read: finds the output set's eye annotations in the
  // converted mean shape; false when either is missing.
  bool prepare_eye_indices();

  bool set_detection_params(float minprop, float maxprop, float top, float height, float left, float width);

  // -1 refused picture, 0 no usable result, 1 success.
  int process_image(std::int32_t rows, std::int32_t cols, const unsigned char* p_data, std::size_t data_size,
                    std::int32_t im_type, std::int32_t bottom_up);

  RK_String last_error;
  RK_String version;
  RK_String data_dir;
  bool loaded = false;
  bool fine_detail = true;
  RK_RegressorCascade regressor_cascade;
  RK_CascadeClassifier head_cascade;
  RK_CascadeClassifier verify_cascade;
  RK_PoseSet pose_set;
  RK_AnnoConverter converter;
  RK_FitErrorModel fit_error_model;
  RK_AutoMesh auto_mesh;
  XFaceFinder face_finder;  // networks built from the compiled-in data
  RK_DetectionParams params;
  RK_SingleHead head;
  std::int32_t right_eye_index = -1;
  std::int32_t left_eye_index = -1;

 private:
  bool locate_head();
  int finish_without_fine_detail();
  int finish_with_fine_detail();

  RK_Array2D<unsigned char> m_grey;       // the picture in grey, bottom row first
  RK_Array2D<unsigned char> m_canonical;  // the canonical face image, upright
  RK_EyePlacement m_placement;            // puts the mean shape on the eye guesses
};

// The data-file path: data_dir, the platform's separator, then the file name.
RK_String data_file_path(const char* data_dir, const char* file_name);
