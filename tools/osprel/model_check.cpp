#include "tools/osprel/model_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/RK_InStream.h"
#include "engine/RK_Engine.h"

namespace {

const char* const kNoEyeAnnotations =
    "every record reads, but the converted output set lacks a \"RIGHT EYE\" or \"LEFT EYE\" annotation";

const char* file_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return nullptr;
}

// Why a present file could not be opened as a regular file.
std::string why_not_opened(const std::string& path, const struct stat& info) {
  if (const char* kind = file_kind(info.st_mode)) return std::string("not a regular file but ") + kind;
  return std::string("cannot open it: ") + (access(path.c_str(), R_OK) != 0 ? std::strerror(errno) : "unknown error");
}

const char* failure_text(DataFileOutcome::Failure failure) {
  switch (failure) {
    case DataFileOutcome::Failure::file_ends:
      return "the file ends inside this record";
    case DataFileOutcome::Failure::read_error:
      return "the file could not be read";
    default:
      return "not a valid record";
  }
}

std::string describe_failure(const DataFileOutcome& outcome, std::uint64_t size) {
  std::string text = std::string(outcome.record->name) + " at byte " + std::to_string(outcome.record_start) + ": " +
                     failure_text(outcome.failure);
  return text + " (reading stopped at byte " + std::to_string(outcome.stopped_at) + " of " + std::to_string(size) + ")";
}

DataFileCheck read_through_layout(RK_InStream& in, const DataFileLayout& layout) {
  const std::uint64_t size = in.remaining();
  // An engine of its own holds every model a data file can fill.
  const auto engine = std::make_unique<RK_Engine>();
  DataFileModels models = engine->models();
  const DataFileOutcome outcome = read_data_file(layout, in, models);
  if (outcome.complete() && &layout == &full_layout() && !engine->prepare_eye_indices()) {
    return {DataFileCheck::State::failed, kNoEyeAnnotations};
  }
  if (outcome.complete()) return {DataFileCheck::State::ok, "ok (" + std::to_string(size) + " bytes)"};
  return {DataFileCheck::State::failed, describe_failure(outcome, size)};
}

DataFileCheck open_and_read(const std::string& path, const DataFileLayout& layout) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {DataFileCheck::State::missing, "missing"};
    return {DataFileCheck::State::failed, std::string("cannot open it: ") + std::strerror(errno)};
  }
  const std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path.c_str());
  if (!in) return {DataFileCheck::State::failed, why_not_opened(path, info)};
  return read_through_layout(*in, layout);
}

}  // namespace

DataFileCheck check_data_file(const std::string& dir, const DataFileLayout& layout) {
  DataFileCheck check = open_and_read(dir + "/" + layout.file_name, layout);
  check.line = std::string(layout.file_name) + ": " + check.line;
  return check;
}

int check_model_pack(const std::string& dir, std::ostream& out) {
  int present = 0;
  int failed = 0;
  for (const DataFileLayout* layout : {&head_search_layout(), &full_layout()}) {
    const DataFileCheck check = check_data_file(dir, *layout);
    out << check.line << '\n';
    present += check.state != DataFileCheck::State::missing;
    failed += check.state == DataFileCheck::State::failed;
  }
  if (present == 0) out << "no model pack in " << dir << '\n';
  return present > 0 && failed == 0 ? 0 : 1;
}
