// assemble_ktr: writes KTR.data from the head cascade, the verify cascade and
// the records the model builders trained, after reading the result back as
// the engine reads it.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/model_pack/KtrAssembly.h"
#include "tools/model_pack/ToolMain.h"

namespace {

// ToolMain prints this to stdout for --help and to stderr after a parse error.
const char kUsage[] =
    "Usage: assemble_ktr --head FILE --verify FILE --records DIR --out FILE\n"
    "\n"
    "Writes the fine-detail data file (KTR.data) from the head cascade record\n"
    "(HS.data or head.cascade of a build), the verify cascade record\n"
    "(verify.cascade of a build) and the records in DIR: pose_set.record,\n"
    "converter.record and auto_mesh.record (build_fit_models), regressor.rec and\n"
    "fit_error.rec (train_landmarks). The assembled file is read back through\n"
    "the engine's record list first; a file that would not load is not written.\n"
    "\n"
    "  --head FILE      the head cascade record\n"
    "  --verify FILE    the verify cascade record\n"
    "  --records DIR    the folder of the trained records\n"
    "  --out FILE       the KTR.data to write\n"
    "  --help           print this text\n";

struct Options {
  std::string head, verify, records, out;
};

// Fills o from option and value pairs, and returns false with the reason in error. A value is
// taken as it stands, even if it begins with dashes.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option in last place has no value, matches no branch below and ends in the same error as
    // an unknown one.
    const bool has_value = i + 1 < argc;
    if (arg == "--head" && has_value) o.head = argv[++i];
    else if (arg == "--verify" && has_value) o.verify = argv[++i];
    else if (arg == "--records" && has_value) o.records = argv[++i];
    else if (arg == "--out" && has_value) o.out = argv[++i];
    else {
      error = "unknown or incomplete option: " + arg;
      return false;
    }
  }
  if (o.head.empty() || o.verify.empty() || o.records.empty() || o.out.empty()) {
    error = "--head, --verify, --records and --out are required";
  }
  return error.empty();
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  // Opening truncates an existing file, so this runs only once the bytes have passed the check.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// Reads the records, assembles them in memory, checks the bytes and only then touches the output
// path. Failures here return 1, apart from the 2 that ToolMain returns for bad options.
int Run(const Options& o) {
  KtrRecords records;
  std::string error;
  if (!ReadKtrRecords(o.head, o.verify, o.records, records, error)) {
    std::fprintf(stderr, "assemble_ktr: %s\n", error.c_str());
    return 1;
  }
  const std::vector<unsigned char> bytes = AssembleKtr(records);
  // An empty string means the bytes loaded; otherwise it holds the reason, and a file already at
  // the output path stays as it was.
  const std::string problem = KtrProblem(bytes);
  if (!problem.empty()) {
    std::fprintf(stderr, "assemble_ktr: not written, %s\n", problem.c_str());
    return 1;
  }
  if (!WriteFile(o.out, bytes)) {
    std::fprintf(stderr, "assemble_ktr: cannot write %s\n", o.out.c_str());
    return 1;
  }
  std::printf("assemble_ktr: %s written, %zu bytes, every record loads\n", o.out.c_str(), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The template's Options type is deduced from ParseOptions and Run, which must agree on it.
  return ToolMain(argc, argv, "assemble_ktr", kUsage, ParseOptions, Run);
}
