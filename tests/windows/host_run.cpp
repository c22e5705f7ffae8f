// Drives the library through its exports as a host program would: loads it
// by path, resolves the exports by name, calls them with the refusals a
// careless host provokes, analyses one picture and unloads the library.
// Every call prints one line (its result and the error text), every result
// point its floats in decimal and as bit patterns, so that the output of the
// Linux build over the .so and of the Windows build over the DLL can be
// compared line for line.
//
// Usage: host_run LIBRARY DATA_DIR FINE_DETAIL PICTURE [BAD_DATA_DIR...]
// PICTURE: rows and columns as two little-endian int32, then the rows of
// blue-green-red pixels, top row first (photo_to_raw writes it).
// BAD_DATA_DIR: folders whose data files must not load (truncated files,
// folders in the files' place), tried before DATA_DIR.
// Exit status: 0 when the library loaded, every export resolved and the
// library unloaded again; 1 otherwise.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "OsprelKTR.h"
#include "tests/windows/library_loader.h"

namespace {

// The exports by their names without the prefix PV_.
#define OSPREL_EACH_EXPORT(X)                                                                                 \
  X(Initialize) X(SetDetectionParams) X(ProcessImage) X(ProcessImageEx) X(GetFaceData) X(GetEyes)            \
      X(NumOfAnnotations) X(AnnotationLabel) X(AnnotationNumOfPoints) X(AnnotationPoint) X(GetLastError)      \
          X(GetVersion)

struct Exports {
#define OSPREL_EXPORT_FIELD(name) decltype(&PV_##name) name;
  OSPREL_EACH_EXPORT(OSPREL_EXPORT_FIELD)
#undef OSPREL_EXPORT_FIELD
};

template <class Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(library_symbol(library, name));
  if (!function) std::fprintf(stderr, "export %s not found\n", name);
  return function != nullptr;
}

bool resolve_all(void* library, Exports& pv) {
  bool all = true;
#define OSPREL_RESOLVE(name) all = resolve(library, "PV_" #name, pv.name) && all;
  OSPREL_EACH_EXPORT(OSPREL_RESOLVE)
#undef OSPREL_RESOLVE
  return all;
}

struct Picture {
  int rows = 0;
  int cols = 0;
  std::vector<unsigned char> pixels;  // blue, green, red; top row first
};

bool read_picture(const char* path, Picture& picture) {
  std::ifstream in(path, std::ios::binary);
  std::int32_t size[2] = {0, 0};
  if (!in.read(reinterpret_cast<char*>(size), sizeof size) || size[0] <= 0 || size[1] <= 0) return false;
  picture.rows = size[0];
  picture.cols = size[1];
  picture.pixels.resize(static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]) * 3);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(picture.pixels.data()),
                                   static_cast<std::streamsize>(picture.pixels.size())));
}

// The same picture bottom row first, as red, green, blue, opacity.
std::vector<unsigned char> bottom_up_rgba(const Picture& picture) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(picture.rows) * picture.cols * 4);
  for (int r = 0; r < picture.rows; ++r) {
    const unsigned char* src = &picture.pixels[static_cast<std::size_t>(picture.rows - 1 - r) * picture.cols * 3];
    unsigned char* dst = &rgba[static_cast<std::size_t>(r) * picture.cols * 4];
    for (int c = 0; c < picture.cols; ++c, src += 3, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = 255;
    }
  }
  return rgba;
}

void show(const Exports& pv, const char* call, long long result) {
  std::printf("%s = %lld [%s]\n", call, result, pv.GetLastError());
}

void show_text(const Exports& pv, const char* call, const char* result) {
  std::printf("%s = %s%s%s [%s]\n", call, result ? "\"" : "", result ? result : "null", result ? "\"" : "",
              pv.GetLastError());
}

std::uint32_t bits(float value) {
  std::uint32_t b;
  std::memcpy(&b, &value, sizeof b);
  return b;
}

void show_point(const char* name, const float* p) {
  std::printf("  %s %.9g %.9g (%08x %08x)\n", name, p[0], p[1], static_cast<unsigned>(bits(p[0])),
              static_cast<unsigned>(bits(p[1])));
}

void before_initialisation(const Exports& pv, const Picture& picture) {
  std::printf("version \"%s\", error \"%s\"\n", pv.GetVersion(), pv.GetLastError());
  float* point = nullptr;
  show(pv, "PV_GetEyes(null, &p)", pv.GetEyes(nullptr, &point));
  show(pv, "PV_NumOfAnnotations()", pv.NumOfAnnotations());
  show(pv, "PV_AnnotationPoint(0, 0, null)", pv.AnnotationPoint(0, 0, nullptr));
  show(pv, "PV_ProcessImage(photo) before initialisation",
       pv.ProcessImage(picture.rows, picture.cols, picture.pixels.data(), 0, 0));
}

void initialisation(const Exports& pv, const char* data_dir, int fine_detail, char** bad_dirs, int bad_count) {
  show(pv, "PV_Initialize(null)", pv.Initialize(nullptr, fine_detail));
  show(pv, "PV_Initialize(\"\")", pv.Initialize("", fine_detail));
  show(pv, "PV_Initialize(missing folder)", pv.Initialize("no such folder", fine_detail));
  for (int i = 0; i < bad_count; ++i) {
    std::printf("bad data folder %d: ", i + 1);
    show(pv, "PV_Initialize", pv.Initialize(bad_dirs[i], fine_detail));
  }
  show(pv, "PV_Initialize(data)", pv.Initialize(data_dir, fine_detail));
}

void refused_pictures(const Exports& pv, const Picture& picture) {
  const int rows = picture.rows, cols = picture.cols;
  const unsigned char* pixels = picture.pixels.data();
  show(pv, "PV_ProcessImage(layout 5)", pv.ProcessImage(rows, cols, pixels, 5, 0));
  show(pv, "PV_ProcessImage(layout -1)", pv.ProcessImage(rows, cols, pixels, -1, 0));
  show(pv, "PV_ProcessImage(rows -1)", pv.ProcessImage(-1, cols, pixels, 0, 0));
  show(pv, "PV_ProcessImage(20000 x 20000)", pv.ProcessImage(20000, 20000, pixels, 0, 0));
  show(pv, "PV_ProcessImage(null pixels)", pv.ProcessImage(rows, cols, nullptr, 0, 0));
  show(pv, "PV_ProcessImage(pixels at 16)", pv.ProcessImage(rows, cols, reinterpret_cast<const unsigned char*>(16), 0, 0));
  show(pv, "PV_ProcessImageEx(one byte short)", pv.ProcessImageEx(rows, cols, pixels, picture.pixels.size() - 1, 0, 0));
  // The picture's rows end where unreadable memory starts; one row more
  // than the buffer holds reads into it.
  unsigned char* edge = bytes_before_hole(picture.pixels.size());
  if (!edge) {
    std::printf("no memory for the buffer before a hole\n");
    return;
  }
  std::memcpy(edge, pixels, picture.pixels.size());
  show(pv, "PV_ProcessImage(one row more than readable)", pv.ProcessImage(rows + 1, cols, edge, 0, 0));
  show(pv, "PV_ProcessImage(picture ending at unreadable memory)", pv.ProcessImage(rows, cols, edge, 0, 0));
}

// The box, the eyes and, with fine detail, every annotation point.
void show_results(const Exports& pv) {
  float *bottom_left = nullptr, *top_right = nullptr, *right_eye = nullptr, *left_eye = nullptr;
  show(pv, "PV_GetFaceData", pv.GetFaceData(&bottom_left, &top_right));
  if (bottom_left && top_right) show_point("bottom left", bottom_left), show_point("top right", top_right);
  show(pv, "PV_GetEyes", pv.GetEyes(&right_eye, &left_eye));
  if (right_eye && left_eye) show_point("right eye", right_eye), show_point("left eye", left_eye);
  const int annotations = pv.NumOfAnnotations();
  show(pv, "PV_NumOfAnnotations", annotations);
  for (int a = 0; a < annotations; ++a) {
    const int points = pv.AnnotationNumOfPoints(static_cast<unsigned>(a));
    std::printf("annotation %d \"%s\", %d points\n", a, pv.AnnotationLabel(static_cast<unsigned>(a)), points);
    for (int i = 0; i < points; ++i) {
      float* point = nullptr;
      if (pv.AnnotationPoint(static_cast<unsigned>(a), static_cast<unsigned>(i), &point) == 1) show_point("", point);
    }
  }
  show_text(pv, "PV_AnnotationLabel(-1)", pv.AnnotationLabel(static_cast<unsigned>(-1)));
}

void analyse(const Exports& pv, const Picture& picture) {
  show(pv, "PV_ProcessImage(photo, BGR, top row first)",
       pv.ProcessImage(picture.rows, picture.cols, picture.pixels.data(), 0, 0));
  show_results(pv);
  const std::vector<unsigned char> rgba = bottom_up_rgba(picture);
  show(pv, "PV_ProcessImageEx(photo, RGBA, bottom row first)",
       pv.ProcessImageEx(picture.rows, picture.cols, rgba.data(), rgba.size(), 4, 1));
  show_results(pv);
}

// Stores into memory the host may not write: refused, and the library goes
// on answering.
void bad_pointers(const Exports& pv) {
  auto* readonly = static_cast<float**>(readonly_page());
  auto* wild = reinterpret_cast<float**>(16);
  float *first = nullptr, *second = nullptr;
  show(pv, "PV_GetEyes(read-only, &p)", pv.GetEyes(readonly, &second));
  show(pv, "PV_GetEyes(&p, address 16)", pv.GetEyes(&first, wild));
  std::printf("  first pointer stored before the fault: %s\n", first ? "yes" : "no");
  show(pv, "PV_GetFaceData(&p, read-only)", pv.GetFaceData(&first, readonly));
  show(pv, "PV_AnnotationPoint(0, 0, read-only)", pv.AnnotationPoint(0, 0, readonly));
  float *again_first = nullptr, *again_second = nullptr;
  show(pv, "PV_GetEyes after the faults", pv.GetEyes(&again_first, &again_second));
  float *eyes_right = nullptr, *eyes_left = nullptr;
  pv.GetEyes(&eyes_right, &eyes_left);
  std::printf("  the same addresses twice: %s\n", again_first == eyes_right && again_second == eyes_left ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: host_run LIBRARY DATA_DIR FINE_DETAIL PICTURE [BAD_DATA_DIR...]\n");
    return 1;
  }
  Picture picture;
  if (!read_picture(argv[4], picture)) {
    std::fprintf(stderr, "cannot read the picture %s\n", argv[4]);
    return 1;
  }
  void* library = library_open(argv[1]);
  Exports pv{};
  if (!library || !resolve_all(library, pv)) return 1;
  before_initialisation(pv, picture);
  initialisation(pv, argv[2], argv[3][0] == '1' ? 1 : 0, argv + 5, argc - 5);
  refused_pictures(pv, picture);
  analyse(pv, picture);
  bad_pointers(pv);
  std::fflush(stdout);
  const bool unloaded = library_close(library);
  std::printf("unloaded: %s\n", unloaded ? "yes" : "no");
  return unloaded ? 0 : 1;
}
