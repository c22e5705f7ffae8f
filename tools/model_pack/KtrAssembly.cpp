/*
 * Reads the model records from disk, joins them into one byte string and checks such a string by
 * loading it into an engine. AssembleKtr puts no sizes or separators between records, so their
 * order alone tells a reader where it is, and its list must agree with the layout that KtrProblem
 * reads by. A change to the records has to be made in both.
 */
#include "tools/model_pack/KtrAssembly.h"

#include <filesystem>
#include <memory>

#include "core/RK_InStream.h"
#include "engine/RK_Engine.h"
#include "engine/data_file_layout.h"
#include "tools/model_pack/LandmarkTrainingSet.h"

const char kPoseSetRecord[] = "pose_set.record";
const char kConverterRecord[] = "converter.record";
const char kAutoMeshRecord[] = "auto_mesh.record";
const char kRegressorRecord[] = "regressor.rec";
const char kFitErrorRecord[] = "fit_error.rec";

namespace {

bool ReadRecord(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
  bytes = ReadFileBytes(path);
  // An empty result stands for a missing file and for an empty one alike, hence the wording of the
  // message.
  if (bytes.empty()) error = path + " is missing or empty";
  return !bytes.empty();
}

}  // namespace

bool ReadKtrRecords(const std::string& head_cascade, const std::string& verify_cascade, const std::string& records_dir,
                    KtrRecords& records, std::string& error) {
  const auto in_dir = [&](const char* name) { return (std::filesystem::path(records_dir) / name).string(); };
  // The chain stops at the first failure, so `error` names that file; records read before it stay
  // filled in.
  return ReadRecord(head_cascade, records.head_cascade, error) &&
         ReadRecord(verify_cascade, records.verify_cascade, error) &&
         ReadRecord(in_dir(kPoseSetRecord), records.pose_set, error) &&
         ReadRecord(in_dir(kRegressorRecord), records.regressor_cascade, error) &&
         ReadRecord(in_dir(kConverterRecord), records.converter, error) &&
         ReadRecord(in_dir(kFitErrorRecord), records.fit_error, error) &&
         ReadRecord(in_dir(kAutoMeshRecord), records.auto_mesh, error);
}

std::vector<unsigned char> AssembleKtr(const KtrRecords& r, std::vector<std::size_t>* ends) {
  // The leading word: a 32-bit 1, little-endian.
  const std::vector<unsigned char> leading_word = {1, 0, 0, 0};
  std::vector<unsigned char> bytes;
  for (const std::vector<unsigned char>* record : {&leading_word, &r.head_cascade, &r.verify_cascade, &r.pose_set,
                                                   &r.regressor_cascade, &r.converter, &r.fit_error, &r.auto_mesh}) {
    bytes.insert(bytes.end(), record->begin(), record->end());
    // Ends are appended to whatever the caller's vector holds. Starting from an empty one, a head
    // cascade of 100 bytes gives 4, then 104, and eight entries in all.
    if (ends) ends->push_back(bytes.size());
  }
  return bytes;
}

std::string KtrProblem(const std::vector<unsigned char>& bytes) {
  RK_InStream in(bytes.data(), bytes.size());
  const auto engine = std::make_unique<RK_Engine>();
  DataFileModels models = engine->models();
  // Completeness is tested first: the eye annotations belong to a loaded record, and a count of
  // leftover bytes means something only once every record has been read.
  const DataFileOutcome outcome = read_data_file(full_layout(), in, models);
  if (!outcome.complete()) {
    return std::string("the ") + outcome.record->name + " starting at byte " + std::to_string(outcome.record_start) +
           " does not load (reading stopped at byte " + std::to_string(outcome.stopped_at) + ")";
  }
  if (!engine->prepare_eye_indices()) return "the output set lacks a \"RIGHT EYE\" or \"LEFT EYE\" annotation";
  if (in.remaining() != 0) return std::to_string(in.remaining()) + " bytes follow the last record";
  return std::string();
}
