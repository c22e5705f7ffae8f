#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kPhoto = std::string(OSPREL_TEST_DATA) + "/photos/grace_hopper.jpg";

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Model(const char* name) { return ReadFile(fs::path(OSPREL_BINARY_DIR) / "models" / name); }

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

void PutChunk(std::string& png, const std::string& type_and_data) {
  PutBigEndian(png, static_cast<std::uint32_t>(type_and_data.size() - 4));
  png += type_and_data;
  PutBigEndian(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(type_and_data.data()),
                                                     static_cast<uInt>(type_and_data.size()))));
}

// A well-formed PNG of a few dozen bytes whose header claims 100000x100000
// pixels of 8-bit colour.
std::string HugePng() {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header = "IHDR";
  PutBigEndian(header, 100000);
  PutBigEndian(header, 100000);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  PutChunk(png, header);
  const Bytef row[4] = {};
  Bytef packed[32];
  uLongf packed_size = sizeof packed;
  compress(packed, &packed_size, row, sizeof row);
  PutChunk(png, "IDAT" + std::string(reinterpret_cast<const char*>(packed), packed_size));
  PutChunk(png, "IEND");
  return png;
}

class Osprel : public ::testing::Test {
 protected:
  struct Run {
    int status;  // exit status; 128 + the signal when one ended the program
    std::string out;
    std::string err;
  };

  void SetUp() override {
    // One folder per test: ctest may run the tests side by side.
    const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    m_dir = fs::path(OSPREL_BINARY_DIR) / "tests" / "osprel" / test;
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }

  std::string path(const std::string& name) const { return (m_dir / name).string(); }

  Run run(const std::string& args) const {
    const std::string command =
        "timeout 60 " + std::string(OSPREL_PROGRAM) + " " + args + " > " + path("out") + " 2> " + path("err");
    const int status = std::system(command.c_str());
    return Run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(path("out")), ReadFile(path("err"))};
  }

  // A model folder holding the given data files.
  std::string models(const std::string& name, const std::vector<std::pair<const char*, std::string>>& files) const {
    const fs::path dir = m_dir / name;
    fs::create_directories(dir);
    for (const auto& file : files) WriteFile(dir / file.first, file.second);
    return dir.string();
  }

 private:
  fs::path m_dir;
};

// A picture OpenCV throws on, one it cannot read and a missing one are each
// reported on their own line; the photo after them is still analysed.
TEST_F(Osprel, PicturesThatCannotBeDecodedAreReportedAndTheNextIsAnalysed) {
  const std::string huge = path("huge.png");
  WriteFile(huge, HugePng());
  const std::string garbage = path("garbage.jpg");
  WriteFile(garbage, "not a picture");
  const std::string missing = path("missing.png");
  const std::string pictures = huge + " " + garbage + " " + missing + " " + kPhoto;

  const Run text = run(pictures);
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_NE(text.out.find(huge + ": no result: cannot decode the picture: OpenCV refused it: "), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find(garbage + ": no result: cannot decode the picture\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(missing + ": no result: no such file\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(kPhoto + " (512x600): head box "), std::string::npos) << text.out;
  EXPECT_NE(text.err.find("1 of 4 pictures analysed"), std::string::npos) << text.err;

  const Run json = run("--json " + pictures);
  EXPECT_EQ(json.status, 1) << json.err;
  EXPECT_NE(json.out.find("{\"image\": \"" + huge +
                          "\", \"rows\": 0, \"cols\": 0, \"result\": -1, \"error\": \"cannot decode the picture: "),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"image\": \"" + kPhoto + "\", \"rows\": 600, \"cols\": 512, \"result\": 1, \"head\""),
            std::string::npos)
      << json.out;
}

// OpenCV throws when asked to write a format it has no writer for: the
// picture's line says so, its results are still printed, and it counts as
// a failure.
TEST_F(Osprel, ADrawingThatCannotBeWrittenIsReportedOnThePicturesLine) {
  const Run r = run("--draw " + path("out.unknown") + " " + kPhoto);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("head box "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; cannot write the drawing " + path("out.unknown") + ": OpenCV refused it: "),
            std::string::npos)
      << r.out;
}

// HS.data is one cascade record; KTR.data a 4-byte word, the head cascade,
// the verify cascade, then the pose set and the rest. A cascade record
// opens with 25 bytes of header and a 4-byte stage count, so a record cut
// inside its stages stops 29 bytes in, where the stages would start.
TEST_F(Osprel, CheckModelsNamesTheFileRecordAndBytes) {
  const std::string hs = Model("HS.data");
  const std::string verify = Model("verify.cascade");
  ASSERT_FALSE(hs.empty() || verify.empty()) << "the build makes the model pack";
  const std::string word("\x01\x00\x00\x00", 4);
  std::string bad_stage_type = hs;
  bad_stage_type[5] = 7;
  const std::size_t verify_at = word.size() + hs.size();
  const std::size_t ktr_size = verify_at + verify.size();
  const std::string ok = "HS.data: ok (" + std::to_string(hs.size()) + " bytes)\n";
  const std::string fifo = models("fifo", {});
  ASSERT_EQ(mkfifo((fifo + "/HS.data").c_str(), 0600), 0);
  struct Case {
    std::string dir;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {models("good", {{"HS.data", hs}}), ok + "KTR.data: missing\n", 0},
      {models("cut", {{"HS.data", hs.substr(0, 100)}}),
       "HS.data: head cascade at byte 0: the file ends inside this record (reading stopped at byte 29 of 100)\n"
       "KTR.data: missing\n",
       1},
      {models("invalid", {{"HS.data", bad_stage_type}}),
       "HS.data: head cascade at byte 0: not a valid record (reading stopped at byte " + std::to_string(hs.size()) +
           " of " + std::to_string(hs.size()) + ")\nKTR.data: missing\n",
       1},
      {models("ktr_cut", {{"HS.data", hs}, {"KTR.data", word + hs + verify.substr(0, 100)}}),
       ok + "KTR.data: verify cascade at byte " + std::to_string(verify_at) +
           ": the file ends inside this record (reading stopped at byte " + std::to_string(verify_at + 29) + " of " +
           std::to_string(verify_at + 100) + ")\n",
       1},
      {models("ktr", {{"KTR.data", word + hs + verify}}),
       "HS.data: missing\nKTR.data: pose set at byte " + std::to_string(ktr_size) + ": the file ends inside this record (reading stopped at byte " + std::to_string(ktr_size) + " of " + std::to_string(ktr_size) + ")\n",
       1},
      {fifo, "HS.data: not a regular file but a FIFO\nKTR.data: missing\n", 1},
      {models("empty", {}), "HS.data: missing\nKTR.data: missing\nno model pack in " + path("empty") + "\n", 1},
  };
  for (const Case& c : cases) {
    const Run r = run("--check-models " + c.dir);
    EXPECT_EQ(r.status, c.status) << c.dir << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.dir;
  }
}

// A failed load before analysing pictures gives the same diagnosis.
TEST_F(Osprel, AFailedLoadSaysWhy) {
  const std::string dir = models("cut", {{"HS.data", Model("HS.data").substr(0, 100)}});
  const Run r = run("--models " + dir + " " + kPhoto);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty()) << r.out;
  const std::string diagnosis = "osprel: cannot load the model pack in " + dir +
                                "\nosprel: HS.data: head cascade at byte 0: " +
                                "the file ends inside this record (reading stopped at byte 29 of 100)\n";
  EXPECT_NE(r.err.find(diagnosis), std::string::npos) << r.err;
}

}  // namespace

namespace {

// With the synthetic KTR.data the build writes, fine detail prints every
// annotation of the output set (label and point count, and every point in
// the JSON) and draws them over what the head-and-eyes drawing shows; with
// a head check that refuses, the picture's line says so.
TEST_F(Osprel, FineDetailPrintsAndDrawsEveryAnnotation) {
  const std::string packs = std::string(OSPREL_BINARY_DIR) + "/tests/synthetic/packs/";
  const Run text = run("--models " + packs + "accepts --draw " + path("fine.png") + " " + kPhoto);
  ASSERT_EQ(text.status, 0) << text.out << text.err;
  const std::pair<const char*, int> layout[] = {{"FACE", 19},      {"BROW RIDGE", 11},  {"NOSE", 24},
                                                {"RIGHT EYE", 7},  {"LEFT EYE", 7},     {"OUTER MOUTH", 11},
                                                {"INNER MOUTH", 11}, {"RIGHT IRIS", 3}, {"LEFT IRIS", 3}};
  for (const auto& annotation : layout) {
    EXPECT_NE(text.out.find("  " + std::string(annotation.first) + ": " + std::to_string(annotation.second) + " points\n"),
              std::string::npos)
        << text.out;
  }

  const Run json = run("--models " + packs + "accepts --json " + kPhoto);
  ASSERT_EQ(json.status, 0) << json.err;
  std::size_t at = json.out.find("\"annotations\": [");
  ASSERT_NE(at, std::string::npos) << json.out;
  for (const auto& annotation : layout) {
    at = json.out.find("{\"label\": \"" + std::string(annotation.first) + "\", \"points\": [", at);
    ASSERT_NE(at, std::string::npos) << annotation.first;
    const std::size_t end = json.out.find("]]}", at);
    int points = 0;
    for (std::size_t p = json.out.find("[", at + 12); p < end; p = json.out.find("[", p + 1)) ++points;
    EXPECT_EQ(points - 1, annotation.second) << annotation.first << ": the list's own bracket, then one per point";
  }

  ASSERT_EQ(run("--models " + packs + "accepts --no-fine --draw " + path("coarse.png") + " " + kPhoto).status, 0);
  const std::string fine = ReadFile(path("fine.png")), coarse = ReadFile(path("coarse.png"));
  EXPECT_FALSE(fine.empty());
  EXPECT_NE(fine, coarse) << "the annotations are drawn";

  const Run no_eye = run("--check-models " + packs + "no-left-eye");
  EXPECT_EQ(no_eye.status, 1);
  EXPECT_NE(no_eye.out.find("KTR.data: every record reads, but the converted output set lacks a \"RIGHT EYE\" or "
                            "\"LEFT EYE\" annotation\n"),
            std::string::npos)
      << no_eye.out;

  const Run refused = run("--models " + packs + "refuses " + kPhoto);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("head found, but the eyes or the head check failed"), std::string::npos) << refused.out;
}


// A folder stands for the picture files below it, in path order (other files
// are skipped); --jobs prints the same JSON objects as the one-by-one run in
// that order, whatever the number of workers, and sums them up on stderr.
TEST_F(Osprel, JobsKeepTheInputOrderAndTheOneByOneObjects) {
  const fs::path photos = fs::path(OSPREL_TEST_DATA) / "photos";
  const fs::path folder = path("folder");
  const std::vector<std::string> names = {"b/astronaut.JPG", "a/z/grace.jpg", "a/coffee.jpg", "c.jpeg",
                                          "a/z/d/grace.png"};
  const char* const sources[] = {"astronaut_640x480.jpg", "grace_hopper.jpg", "coffee.jpg", "grace_hopper.jpg",
                                 "grace_hopper.jpg"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    fs::create_directories((folder / names[i]).parent_path());
    fs::copy_file(photos / sources[i], folder / names[i]);
  }
  WriteFile(folder / "a" / "notes.txt", "not a picture");
  // Second in path order and answered at once, while the first is still searched.
  WriteFile(folder / "a" / "z" / "broken.png", "not a picture either");
  const std::string inputs = folder.string() + " " + kPhoto + " " + path("missing.jpg");
  const std::string models = "--models " + std::string(OSPREL_BINARY_DIR) + "/tests/synthetic/packs/accepts ";

  const Run one_by_one = run(models + "--json " + inputs);
  const Run one_job = run(models + "--jobs 1 " + inputs);
  const Run two_jobs = run(models + "--jobs 2 " + inputs);
  EXPECT_EQ(one_job.out, one_by_one.out);
  EXPECT_EQ(two_jobs.out, one_by_one.out);
  EXPECT_EQ(two_jobs.status, 1) << "a broken, a missing and a head-free picture";

  const std::string order[] = {"a/coffee.jpg", "a/z/broken.png", "a/z/d/grace.png", "a/z/grace.jpg",
                               "b/astronaut.JPG", "c.jpeg"};
  std::size_t at = 0;
  for (const std::string& name : order) {
    at = two_jobs.out.find("{\"image\": \"" + (folder / name).string() + "\"", at);
    ASSERT_NE(at, std::string::npos) << name << " in order in\n" << two_jobs.out;
  }
  EXPECT_NE(two_jobs.out.find("{\"image\": \"" + kPhoto + "\"", at), std::string::npos);
  EXPECT_EQ(std::count(two_jobs.out.begin(), two_jobs.out.end(), '\n'), 8) << two_jobs.out;
  EXPECT_NE(two_jobs.out.find("\"annotations\": "), std::string::npos);
  EXPECT_NE(two_jobs.err.find("osprel: 8 pictures, 5 heads found, 2 failures, "), std::string::npos) << two_jobs.err;
  EXPECT_NE(two_jobs.err.find(" pictures/s ("), std::string::npos) << two_jobs.err;
  EXPECT_NE(two_jobs.err.find(", 2 jobs)\n"), std::string::npos) << two_jobs.err;
}

// A worker killed while it holds a picture costs only that picture: its line
// says how the worker ended, a new worker takes the rest, and every picture
// still gets its line, in order.
TEST_F(Osprel, AKilledWorkerLosesOnlyItsPicture) {
  const fs::path folder = path("many");
  fs::create_directories(folder);
  const int count = 12;
  for (int i = 0; i < count; ++i) {
    fs::copy_file(fs::path(OSPREL_TEST_DATA) / "photos" / "astronaut_640x480.jpg",
                  folder / (std::to_string(100 + i) + ".jpg"));
  }
  const std::string out = path("out"), err = path("err");
  std::fflush(nullptr);
  const pid_t osprel = fork();
  if (osprel == 0) {
    if (std::freopen(out.c_str(), "w", stdout) && std::freopen(err.c_str(), "w", stderr)) {
      execl(OSPREL_PROGRAM, "osprel", "--jobs", "1", folder.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  ASSERT_GT(osprel, 0);
  for (int wait = 0; wait < 3000 && ReadFile(out).find('\n') == std::string::npos; ++wait) usleep(10000);
  const std::string proc = "/proc/" + std::to_string(osprel);
  const pid_t worker = std::atoi(ReadFile(proc + "/task/" + std::to_string(osprel) + "/children").c_str());
  ASSERT_GT(worker, 0) << "osprel's worker process: " << ReadFile(err);
  kill(worker, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(osprel, &status, 0), osprel);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;

  const std::string lines = ReadFile(out);
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    at = lines.find("{\"image\": \"" + (folder / (std::to_string(100 + i) + ".jpg")).string() + "\"", at);
    ASSERT_NE(at, std::string::npos) << i << " in order in\n" << lines;
  }
  const std::string lost = "\"error\": \"the worker process analysing it ended (signal Killed)\"";
  EXPECT_NE(lines.find(lost), std::string::npos) << lines;
  EXPECT_EQ(lines.find(lost), lines.rfind(lost)) << lines;
  EXPECT_NE(ReadFile(err).find("osprel: 12 pictures, 11 heads found, 1 failures, "), std::string::npos)
      << ReadFile(err);
}

TEST_F(Osprel, JobsAndFoldersRefuseWhatTheyCannotRun) {
  for (const char* jobs : {"0", "2x", "257"}) {
    const Run r = run("--jobs " + std::string(jobs) + " " + kPhoto);
    EXPECT_EQ(r.status, 2) << jobs;
    EXPECT_NE(r.err.find("--jobs needs a whole number from 1 to 256"), std::string::npos) << jobs << ": " << r.err;
  }
  fs::create_directories(path("empty"));
  WriteFile(path("empty") + "/notes.txt", "no picture");
  const Run empty = run("--jobs 2 " + path("empty"));
  EXPECT_EQ(empty.status, 1);
  EXPECT_TRUE(empty.out.empty()) << empty.out;
  EXPECT_NE(empty.err.find("osprel: no picture files in the folders given"), std::string::npos) << empty.err;
}

}  // namespace
