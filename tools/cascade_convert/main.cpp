// cascade_convert: converts a boosted LBP cascade between OpenCV's cascade
// format and the library's cascade record, optionally framing it for heads.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "core/RK_InStream.h"
#include "detect/RK_Cascade.h"
#include "tools/writers/RK_OutStream.h"
#include "tools/writers/cascade_sources.h"
#include "tools/writers/cascade_writers.h"

namespace {

const char kUsage[] =
    "Usage: cascade_convert [--frame WxH+DX+DY] INPUT OUTPUT\n"
    "\n"
    "Converts a boosted LBP cascade between OpenCV's cascade format and the\n"
    "library's cascade record (the record HS.data holds).\n"
    "\n"
    "  INPUT   an OpenCV cascade (.xml, .yml, .yaml) or a cascade record (any other name)\n"
    "  OUTPUT  .xml: OpenCV's cascade text; any other name: a cascade record\n"
    "\n"
    "Options:\n"
    "  --frame WxH+DX+DY  widen the base window to W by H pixels and move every\n"
    "                     feature by (DX, DY), so that detections frame more than\n"
    "                     the object; the head framing of the face cascade is\n"
    "                     77x77+16+20 (see models/README.md)\n"
    "  --help             print this text\n";

// The length test must come first: for a shorter string the subtraction would wrap around and
// compare would throw. Case counts, so a name ending in .XML does not match .xml.
bool ends_with(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Decides by the name alone; the content is not looked at until the chosen reader opens the file.
bool is_opencv_file(const std::string& path) {
  return ends_with(path, ".xml") || ends_with(path, ".yml") || ends_with(path, ".yaml");
}

// Sets error only when it returns false. A successful read shows just that the file held enough
// bytes, so well_formed must also agree before the cascade is framed or written.
bool read_record(const std::string& path, RK_Cascade& cascade, std::string& error) {
  std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path.c_str());
  if (!in) {
    error = "cannot open the file";
    return false;
  }
  if (!cascade.read(*in)) {
    error = "not a cascade record (the file ends inside it)";
    return false;
  }
  if (!cascade.well_formed()) {
    error = "the record is not a boosted LBP cascade whose parts agree";
    return false;
  }
  return true;
}

// Only .xml selects text here, so an output named .yml receives a record.
bool write_output(const std::string& path, const RK_Cascade& cascade) {
  if (ends_with(path, ".xml")) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << cascade.opencv_text();
    // A failed open leaves the stream in a failed state, so this one test covers opening as well
    // as writing.
    return static_cast<bool>(file);
  }
  RK_OutStream out;
  rk_write(out, cascade);
  return out.save(path);
}

// Returns 2 for a mistake on the command line, which keeps it apart from the 1 that main returns
// when reading, framing or writing fails.
int usage_error(const char* message) {
  std::fprintf(stderr, "cascade_convert: %s\n\n%s", message, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string paths[2];
  int npaths = 0;
  rk_cascade_frame frame;
  bool framed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--frame") {
      // The count is tested before argv[i + 1] is used, and the ++i below skips the value so that
      // it is not taken for a path.
      if (i + 1 >= argc || !rk_parse_frame(argv[i + 1], frame)) return usage_error("--frame needs WxH+DX+DY");
      framed = true;
      ++i;
    } else if (!arg.empty() && arg[0] == '-') {
      // The temporary string lives until the call has returned, so its c_str() stays valid while
      // the message is printed.
      return usage_error(("unknown option " + arg).c_str());
    } else if (npaths < 2) {
      paths[npaths++] = arg;
    } else {
      return usage_error("too many arguments");
    }
  }
  // No file has been touched up to this point, so a usage error leaves an existing output as it
  // was.
  if (npaths != 2) return usage_error("INPUT and OUTPUT are needed");

  RK_Cascade cascade;
  std::string error;
  const bool read = is_opencv_file(paths[0]) ? rk_cascade_from_opencv_file(paths[0], cascade, error)
                                             : read_record(paths[0], cascade, error);
  if (!read) {
    std::fprintf(stderr, "cascade_convert: %s: %s\n", paths[0].c_str(), error.c_str());
    return 1;
  }
  // Framing comes between reading and writing, so it works the same for both formats, and a frame
  // that is refused leaves the output file untouched.
  if (framed && !rk_frame_cascade(cascade, frame, error)) {
    std::fprintf(stderr, "cascade_convert: --frame: %s\n", error.c_str());
    return 1;
  }
  if (!write_output(paths[1], cascade)) {
    std::fprintf(stderr, "cascade_convert: %s: cannot write the file\n", paths[1].c_str());
    return 1;
  }
  // These figures describe the cascade as written, so after --frame the base window is the framed
  // one.
  std::printf("%s: %zu stages, %zu trees, %zu features, base window %dx%d\n", paths[1].c_str(), cascade.stages.size(),
              cascade.node_counts.size(), cascade.features.size(), cascade.window_width, cascade.window_height);
  return 0;
}
