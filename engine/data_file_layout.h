#pragma once
// The record layouts of the two data files, HS.data and KTR.data: each is one
// list of named records read in order through RK_InStream. The engine loads
// its models through these lists and the osprel program checks a model pack
// through them, so the two cannot disagree about what a file holds.
//
// read_data_file reads the records into models the caller owns and, when one
// fails, tells which record, why, where it starts and where reading stopped.
// Thread safety: the layouts are constant; a read touches only its arguments.

#include <cstddef>
#include <cstdint>

#include "core/RK_InStream.h"
#include "detect/RK_CascadeClassifier.h"
#include "fit/RK_AnnoConverter.h"
#include "fit/RK_FitErrorModel.h"
#include "fit/RK_RegressorCascade.h"
#include "pose/RK_AutoMesh.h"
#include "pose/RK_PoseSet.h"

// The models a data file's records are read into.
struct DataFileModels {
  RK_CascadeClassifier& head_cascade;
  RK_CascadeClassifier& verify_cascade;
  RK_PoseSet& pose_set;
  RK_RegressorCascade& regressor_cascade;
  RK_AnnoConverter& converter;
  RK_FitErrorModel& fit_error_model;
  RK_AutoMesh& auto_mesh;
};

struct DataRecord {
  const char* name;
  bool (*read)(RK_InStream& in, DataFileModels& models);
};

struct DataFileLayout {
  const char* file_name;
  const DataRecord* records;
  std::size_t count;
};

// HS.data: the head cascade.
const DataFileLayout& head_search_layout();
// KTR.data: a leading word, head cascade, verify cascade, pose set, regressor
// cascade, annotation converter, fit-error model, auto mesh.
const DataFileLayout& full_layout();

// Where a read ended, and why when it ended early.
struct DataFileOutcome {
  enum class Failure {
    none,
    file_ends,   // the file ends before the record does
    read_error,  // the file could not be read
    invalid,     // the record holds a value its reader refuses
  };
  Failure failure = Failure::none;
  const DataRecord* record = nullptr;  // the record that failed
  std::uint64_t record_start = 0;      // byte offset where that record starts
  std::uint64_t stopped_at = 0;        // byte offset where reading stopped

  bool complete() const { return failure == Failure::none; }
};

DataFileOutcome read_data_file(const DataFileLayout& layout, RK_InStream& in, DataFileModels& models);
