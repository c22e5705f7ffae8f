#pragma once
// KtrAssembly: KTR.data put together from its records, in the order the
// engine reads them (engine/data_file_layout.h): a leading word, the head
// cascade, the verify cascade, the pose set, the regressor cascade, the
// annotation converter, the fit-error model and the auto mesh; and the
// assembled bytes read back through the engine's own layout.
// Thread safety: no state.

#include <cstddef>
#include <string>
#include <vector>

struct KtrRecords {
  std::vector<unsigned char> head_cascade, verify_cascade, pose_set, regressor_cascade, converter, fit_error, auto_mesh;
};

// The file names the model builders give the records in their output
// folder: build_fit_models writes the pose set, converter and auto mesh,
// train_landmarks the regressor cascade and the fit-error model.
extern const char kPoseSetRecord[], kConverterRecord[], kAutoMeshRecord[], kRegressorRecord[], kFitErrorRecord[];

// Reads the head and verify cascade records and the five trained records of
// `records_dir`. False with a message naming the first file that is missing
// or empty.
bool ReadKtrRecords(const std::string& head_cascade, const std::string& verify_cascade, const std::string& records_dir,
                    KtrRecords& records, std::string& error);

// The bytes of KTR.data. `ends`, when given, receives the end of the leading
// word and of each record.
std::vector<unsigned char> AssembleKtr(const KtrRecords& records, std::vector<std::size_t>* ends = nullptr);

// Reads `bytes` as the engine reads KTR.data. Empty when every record loads,
// the output set has both eye annotations and no byte is left over; else
// which record failed and where, or how many bytes follow the last record.
std::string KtrProblem(const std::vector<unsigned char>& bytes);
