/*
 * Trains the face finder's networks in stages, holding a network, a trainer, a training set and a
 * check set for each key. `load` has to come first, since the other stages draw their windows from
 * the faces and pictures it keeps. The face networks get a first training on faces and random
 * non-faces, then rounds on negatives harvested with the networks as they stand; calibration
 * afterwards shifts the biases of the two verifiers. The eye network has its own windows and its
 * own rounds of search misses. Random draws come from streams derived from the plan's seed.
 */
#include "tools/trainer/TrainingRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/netgen/net_topology.h"
#include "tools/netgen/net_weights.h"
#include "tools/trainer/Harvest.h"
#include "tools/trainer/SpreadEvenly.h"
#include "tools/trainer/TrainRandom.h"
#include "tools/trainer/TrainingWindows.h"
#include "tools/trainer/Validation.h"
#include "tools/trainer/VerifierCalibration.h"

namespace {

// Faces trained on: roll within 30 degrees and nose offset within 0.3 eye
// distances (turned or tilted further, a face is no longer the upright
// frontal face the finder looks for).
bool near_frontal(const AnnotatedFace& f) { return std::fabs(f.roll_degrees()) <= 30 && std::fabs(f.nose_offset()) <= 0.3; }

// The largest eye distance kept in the training faces' pictures: above the
// largest eye scale the eye network is trained on (37 pixels).
constexpr double kMaxEyeDistance = 48.0;
// The smallest faces the finder harvest searches for: below what LocateEyes
// (30 pixels in a 50-pixel crop) and CheckHead (36) ask for.
constexpr int kFinderHarvestSmallest = 30;
// Face-free pictures are shrunk to this longer side.
constexpr int kMaxPictureSide = 1024;
// Streams of the random draws: one per network and purpose.
enum Stream : std::uint64_t {
  // These values are fed into the seeds: inserting or reordering names changes the draws of the
  // streams after them, and with them the trained weights.
  kPositives = 1, kNegatives, kCheckPositives, kCheckNegatives, kHarvest, kOrder, kNearMisses, kCheckNearMisses,
  kCalibration
};
// The canonical crops of the calibration faces: the face window 0.6 of the
// crop, as the head check's canonical face image frames it; and the face-free
// crops taken from each calibration picture.
constexpr double kCanonicalWindowShare = 0.6;
constexpr int kCalibrationCropsPerPicture = 30;

// Counts from 1. A name that is not a network's key gives 0, which `harvest_round` uses for its
// "finder" stream so that it differs from the networks' streams.
std::uint64_t key_index(const std::string& key) {
  const std::vector<std::string>& keys = NetworkKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return i + 1;
  }
  return 0;
}

WindowKind window_kind(const std::string& key) {
  if (key == "umec") return WindowKind::kCandidate;
  if (key == "eye") return WindowKind::kEye;
  return WindowKind::kFace;
}

}  // namespace

// Starts from the default plan, so the settings not named here keep their default values.
TrainingPlan TrainingPlan::Quick() {
  TrainingPlan plan;
  plan.rounds = 1;
  plan.candidate_per_face = plan.verifier_per_face = 2;
  plan.verifier_near_misses = 1;
  plan.eye_windows = {3, 1, 3, 3, 6};
  plan.eye_rounds = 1;
  plan.eye.epochs = 4;
  plan.eye_later.epochs = 2;
  plan.random_negatives = 8000;
  plan.harvest_per_picture = 40;
  plan.verifier_stride = 4;
  plan.first.epochs = 3;
  plan.later.epochs = 2;
  plan.face_limit = 1500;
  plan.picture_limit = 60;
  return plan;
}

TrainingRun::TrainingRun(const TrainingPlan& plan, WorkerPool& pool) : m_plan(plan), m_pool(pool) {
  // Networks are made for the keys that will not be trained too, because the finder harvest and
  // the calibration need a full set of weights.
  for (const std::string& key : NetworkKeys()) {
    NetTopology topology;
    BuildNetTopology(key, topology);
    m_nets[key] = std::make_unique<TrainNet>(topology);
    m_nets[key]->set_weights(InitialWeights(topology, plan.seed));
    // The trainer refers to the network, which therefore must exist first and stay where it is;
    // the unique_ptr keeps its address fixed.
    m_trainers[key] = std::make_unique<NetTrainer>(*m_nets[key], pool);
    m_sets[key] = std::make_unique<WindowSet>(window_kind(key), m_prep);
    m_checks[key] = std::make_unique<WindowSet>(window_kind(key), m_prep);
  }
  m_train_keys = NetworkKeys();
}

void TrainingRun::set_networks(const std::vector<std::string>& keys) { m_train_keys = keys; }

bool TrainingRun::trains(const std::string& key) const {
  return std::find(m_train_keys.begin(), m_train_keys.end(), key) != m_train_keys.end();
}

// Concerns the face networks; the eye network's sets are balanced with a share of 1.
float TrainingRun::negative_share(const std::string& key) const {
  return key == "umec" ? m_plan.candidate_negative_share : m_plan.verifier_negative_share;
}

// Stops at the first key that is unknown or has the wrong number of weights. Networks handled
// before it, in key order, keep their new weights.
bool TrainingRun::set_start_weights(const std::map<std::string, std::vector<float>>& weights, std::string& error) {
  for (const auto& [key, values] : weights) {
    if (!m_nets.count(key) || !m_nets.at(key)->set_weights(values)) {
      error = "starting weights for \"" + key + "\" do not fit the network";
      return false;
    }
  }
  return true;
}

// Reads the annotations, sorts the faces into calibration, check and training lists, thins the
// lists, and only then reads pictures, so that no time goes into faces that are not used. It fails
// when no training face is readable or when a part of the split has no face-free picture.
bool TrainingRun::load(const std::string& data_dir, const std::vector<std::string>& facefree_folders,
                       std::string& error) {
  if (!LoadAnnotatedFaces(data_dir, m_annotations, error)) return false;
  m_data_dir = data_dir;
  std::vector<const AnnotatedFace*> train, check;
  m_calibration_faces.clear();
  for (const AnnotatedFace& f : m_annotations) {
    // The lists hold pointers into m_annotations, which must not change while they or the faces
    // read from them are in use.
    if (f.part == SplitPart::kCalibration && f.frontal()) m_calibration_faces.push_back(&f);
    // Calibration faces never reach the training or check list, even when they are near frontal.
    if (!near_frontal(f) || f.part == SplitPart::kCalibration) continue;
    (f.part == SplitPart::kValidation ? check : train).push_back(&f);
  }
  // With a face limit of 1500, at most 300 calibration faces, 1500 training faces and 300 check
  // faces remain. A limit of 0 keeps the whole lists.
  m_calibration_faces = SpreadEvenly(m_calibration_faces, m_plan.face_limit / 5);
  train = SpreadEvenly(train, m_plan.face_limit);
  check = SpreadEvenly(check, m_plan.face_limit / 5);
  std::size_t unread_train = 0, unread_check = 0;
  m_train_faces = ReadTrainingFaces(data_dir, train, kMaxEyeDistance, m_pool, unread_train);
  m_check_faces = ReadTrainingFaces(data_dir, check, kMaxEyeDistance, m_pool, unread_check);
  m_facefree = ReadFacefreePictures(facefree_folders, kMaxPictureSide, m_pool);
  if (m_train_faces.empty()) {
    error = "no training faces could be read under " + data_dir;
    return false;
  }
  // Each part has its own use: training pictures give negatives, calibration pictures give the
  // crops for the bias shift, and validation pictures give the check sets' non-faces.
  if (pictures(SplitPart::kTraining).empty() || pictures(SplitPart::kCalibration).empty() ||
      pictures(SplitPart::kValidation).empty()) {
    error = "face-free pictures are needed in every part of the split";
    return false;
  }
  char text[256];
  std::snprintf(text, sizeof text,
                "%zu annotated faces; training on %zu near-frontal faces (%zu unreadable), calibrating on %zu "
                "frontal faces, checking on %zu held-back faces; face-free pictures: %zu for training, %zu for "
                "calibration, %zu held back",
                m_annotations.size(), m_train_faces.size(), unread_train + unread_check, m_calibration_faces.size(),
                m_check_faces.size(), pictures(SplitPart::kTraining).size(), pictures(SplitPart::kCalibration).size(),
                pictures(SplitPart::kValidation).size());
  m_summary = text;
  std::printf("%s\n", text);
  return true;
}

// The limit applies to each part by itself, after the choice. Repeated calls give the same
// pictures, so the rounds harvest from one fixed list. The pointers lead into m_facefree and last
// until the next `load`.
std::vector<const FacefreePicture*> TrainingRun::pictures(SplitPart part) const {
  std::vector<const FacefreePicture*> chosen;
  for (const FacefreePicture& p : m_facefree) {
    if (p.part == part) chosen.push_back(&p);
  }
  return SpreadEvenly(chosen, m_plan.picture_limit);
}

// Fills the two sets of one face network and runs its first training, called round 0. `stream` is
// the key's index, which gives the networks different draws from the same faces and pictures.
void TrainingRun::start_face_network(const std::string& key, WindowSet& train, WindowSet& check,
                                     std::uint64_t stream) {
  const std::uint64_t seed = TrainRandom::derive(m_plan.seed, stream);
  const auto add_faces = key == "umec" ? AddCandidateFaces : AddVerifierFaces;
  const int per_face = key == "umec" ? m_plan.candidate_per_face : m_plan.verifier_per_face;
  const WindowCounts made = add_faces(m_train_faces, per_face, TrainRandom::derive(seed, kPositives), train, m_pool);
  AddRandomNonFaces(pictures(SplitPart::kTraining), m_plan.random_negatives, TrainRandom::derive(seed, kNegatives),
                    train, m_pool);
  // The check set takes a fixed 2 windows per face, whatever the plan asks for in training.
  add_faces(m_check_faces, 2, TrainRandom::derive(seed, kCheckPositives), check, m_pool);
  // Near misses are made for the two verifiers only, in the training set as well as in the check
  // set.
  if (key != "umec") {
    AddVerifierNearMisses(m_train_faces, m_plan.verifier_near_misses, TrainRandom::derive(seed, kNearMisses), train,
                          m_pool);
    AddVerifierNearMisses(m_check_faces, 1, TrainRandom::derive(seed, kCheckNearMisses), check, m_pool);
  }
  // A fifth of the training number: 8000 random negatives in training mean 1600 asked for here.
  AddRandomNonFaces(pictures(SplitPart::kValidation), m_plan.random_negatives / 5,
                    TrainRandom::derive(seed, kCheckNegatives), check, m_pool);
  std::printf("%s: %zu face windows (%zu left out at picture edges), %zu non-face windows; check set %zu + %zu\n",
              key.c_str(), train.positives(), made.skipped, train.negatives(), check.positives(), check.negatives());
  // Must come after the last window is added and before training, because the weights follow from
  // the class counts and scale the loss of each sample.
  train.balance(negative_share(key));
  check.balance(negative_share(key));
  TrainSchedule schedule = m_plan.first;
  schedule.seed = TrainRandom::derive(seed, kOrder);
  m_trainers.at(key)->train(train, &check, schedule, key + " round 0");
}

// The percentage is the share of scanned windows that fire; `kept` is the part of them added to
// the set. The flush shows the line before the next long step even when the output goes to a file.
void TrainingRun::report_harvest(const char* what, const HarvestCounts& counts) const {
  std::printf("%s: %zu of %zu windows of the training face-free pictures fire (%.3g%%); %zu added\n", what,
              counts.fired, counts.scanned, 100 * counts.rate(), counts.kept);
  std::fflush(stdout);
}

// Runs one bootstrapping round: collects windows that the current networks wrongly accept, adds
// them to the training sets and trains on. The order matters, as a later harvest sees the networks
// already improved earlier in the same round.
void TrainingRun::harvest_round(int round) {
  const std::vector<const FacefreePicture*> train_pictures = pictures(SplitPart::kTraining);
  auto continue_training = [&](const std::string& key) {
    WindowSet& set = *m_sets.at(key);
    // The harvest has added negatives, so the old class weights no longer fit the counts.
    set.balance(negative_share(key));
    TrainSchedule schedule = m_plan.later;
    // The round number is part of the seed, so each round goes through the samples in a different
    // order.
    schedule.seed = TrainRandom::derive(m_plan.seed, key_index(key), kOrder, static_cast<std::uint64_t>(round));
    m_trainers.at(key)->train(set, m_checks.at(key).get(), schedule, key + " round " + std::to_string(round));
  };
  auto harvest_seed = [&](const std::string& key) {
    return TrainRandom::derive(m_plan.seed, key_index(key), kHarvest, static_cast<std::uint64_t>(round));
  };

  // The finder's own false faces, with every network as it stands, become
  // negatives of both verifiers.
  if (trains("face17c") || trains("face18c")) {
    std::map<std::string, std::vector<float>> weights;
    // Takes the weights of all networks, including the eye network and those not being trained, as
    // they are at this moment. Training the eye network earlier or later therefore changes which
    // false faces are found.
    for (const std::string& key : NetworkKeys()) weights[key] = net(key).weights();
    WindowSet found(WindowKind::kFace, m_prep);
    const HarvestCounts faces = HarvestFinderFaces(train_pictures, weights, kFinderHarvestSmallest,
                                                   harvest_seed("finder"), m_plan.harvest_per_picture, found, m_pool);
    std::printf("finder: %zu false faces on %zu training face-free pictures; %zu windows added to the verifiers\n",
                faces.fired, faces.scanned, faces.kept);
    // Both verifiers' sets receive the same windows, even if only one of the two is trained; the
    // other set then just holds them. The windows are added before the harvests below, so
    // `continue_training` balances and trains on both kinds together.
    for (const char* key : {"face17c", "face18c"}) m_sets.at(key)->append(found);
  }
  if (trains("umec")) {
    report_harvest("umec", HarvestCandidates(train_pictures, net("umec"), harvest_seed("umec"),
                                             m_plan.harvest_per_picture, *m_sets.at("umec"), m_pool));
    continue_training("umec");
  }
  if (trains("face17c")) {
    report_harvest("face17c", HarvestVerifierWindows(train_pictures, net("face17c"), nullptr, m_plan.verifier_stride,
                                                     harvest_seed("face17c"), m_plan.harvest_per_picture,
                                                     *m_sets.at("face17c"), m_pool));
    continue_training("face17c");
  }
  if (trains("face18c")) {
    // Passes both verifiers, with face17c already trained in this round if it is among the chosen
    // networks.
    report_harvest("face18c", HarvestVerifierWindows(train_pictures, net("face17c"), &net("face18c"),
                                                     m_plan.verifier_stride, harvest_seed("face18c"),
                                                     m_plan.harvest_per_picture, *m_sets.at("face18c"), m_pool));
    continue_training("face18c");
  }
}

// All first trainings finish before the first harvest, because the finder harvest runs the
// networks together and would otherwise meet one still at its starting weights. With 0 rounds only
// the first trainings take place.
void TrainingRun::train_face_networks() {
  for (const char* key : {"umec", "face17c", "face18c"}) {
    if (trains(key)) start_face_network(key, *m_sets.at(key), *m_checks.at(key), key_index(key));
  }
  for (int round = 1; round <= m_plan.rounds; ++round) harvest_round(round);
}

// Finds one bias shift for the two verifiers together, on faces and pictures kept out of training
// and check sets, and applies it to both even if only one was trained. It measures the weights as
// they are, so it belongs after the last harvest round: training afterwards would undo the balance
// found here.
void TrainingRun::calibrate_verifiers() {
  if (!trains("face17c") && !trains("face18c")) return;
  std::vector<cv::Mat> facefree_grey;
  // Level 0 is the picture at the size it was kept in, before any pyramid step.
  for (const FacefreePicture* p : pictures(SplitPart::kCalibration)) facefree_grey.push_back(p->pyramid.level(0));
  const std::vector<cv::Mat> face_crops = CanonicalCrops(m_data_dir, m_calibration_faces, kCanonicalWindowShare);
  const std::vector<cv::Mat> facefree_crops =
      FacefreeCrops(facefree_grey, kCalibrationCropsPerPicture, TrainRandom::derive(m_plan.seed, kCalibration));
  // A copy: the networks themselves stay unchanged while the shifts are tried.
  NetworkWeights weights;
  for (const std::string& key : NetworkKeys()) weights[key] = net(key).weights();
  const VerifierCalibration calibration =
      CalibrateVerifiers(weights, face_crops, facefree_crops, m_plan.verifier_acceptance);
  for (const CalibrationStep& step : calibration.steps) {
    std::printf("calibration: verifier biases lowered by %.2f: CheckHead accepts %.2f%% of %zu calibration faces, "
                "rejects %.2f%% of %zu face-free crops\n",
                step.shift, 100 * step.faces_accepted, face_crops.size(), 100 * step.facefree_rejected,
                facefree_crops.size());
  }
  std::printf("calibration: verifier biases lowered by %.2f (the smallest step rejecting the most face-free crops "
              "while CheckHead accepts at least %.1f%%)\n",
              calibration.shift, 100 * m_plan.verifier_acceptance);
  // Applies the chosen shift to the copy; the line below then writes back the two verifiers alone,
  // so the other networks keep their weights.
  ShiftVerifierBiases(weights, calibration.shift);
  for (const char* key : {"face17c", "face18c"}) net(key).set_weights(weights.at(key));
}

// Trains on windows cut around the annotated eyes, then repeats a cycle of searching the training
// faces, adding the misses and training on. The held-back faces are searched after each stage to
// show whether the rounds help.
void TrainingRun::train_eye_network() {
  if (!trains("eye")) return;
  const std::uint64_t seed = TrainRandom::derive(m_plan.seed, key_index("eye"));
  WindowSet& train = *m_sets.at("eye");
  WindowSet& check = *m_checks.at("eye");
  const WindowCounts made =
      AddEyeWindows(m_train_faces, m_plan.eye_windows, TrainRandom::derive(seed, kPositives), train, m_pool);
  // The check set in four parts, scored apart at the end.
  const EyeWindowCounts parts[4] = {{2, 0, 0, 0, 0}, {0, 0, 3, 0, 0}, {0, 0, 0, 3, 0}, {0, 0, 0, 0, 5}};
  // Kept beside the joint check set so that each kind of window can be scored alone. The order of
  // the parts must match the order of the percentages printed below: eye-centred, near misses,
  // brows, the rest.
  std::vector<WindowSet> check_parts;
  for (int p = 0; p < 4; ++p) {
    check_parts.emplace_back(WindowKind::kEye, m_prep);
    // The part number goes into the seed, so the four parts do not repeat each other's draws.
    AddEyeWindows(m_check_faces, parts[p], TrainRandom::derive(seed, kCheckPositives, static_cast<std::uint64_t>(p)),
                  check_parts.back(), m_pool);
    check.append(check_parts.back());
  }
  std::printf("eye: %zu eye-centred and %zu off-centre windows (%zu left out); check set %zu + %zu\n",
              train.positives(), train.negatives(), made.skipped, check.positives(), check.negatives());
  train.balance(1.0f);
  check.balance(1.0f);
  TrainSchedule schedule = m_plan.eye;
  schedule.seed = TrainRandom::derive(seed, kOrder);
  NetTrainer& trainer = *m_trainers.at("eye");
  trainer.train(train, &check, schedule, "eye");
  // The first part is scored by its positives and the other three by their negatives, since each
  // part is made to hold one class.
  std::printf("eye check: eye-centred windows accepted %.2f%%; rejected: near misses %.2f%%, brows %.2f%%, the rest "
              "of the searched area %.2f%%\n",
              100 * trainer.score(check_parts[0]).positive_rate(), 100 * trainer.score(check_parts[1]).negative_rate(),
              100 * trainer.score(check_parts[2]).negative_rate(), 100 * trainer.score(check_parts[3]).negative_rate());
  report_eye_search("round 0");
  for (int round = 1; round <= m_plan.eye_rounds; ++round) {
    // Searches the training faces and passes the training set along to receive misses, which is
    // why the set is balanced again before training goes on.
    const EyeSearchResult found = SearchEyes(m_train_faces, net("eye"), TrainRandom::derive(seed, kHarvest, round),
                                             m_plan.eye_misses, &train, m_pool);
    std::printf("eye round %d: %zu of %zu searched windows of the training faces are false eyes (%.3g%%)\n", round,
                found.false_windows, found.windows, 100.0 * found.false_windows / std::max<std::size_t>(1, found.windows));
    train.balance(1.0f);
    TrainSchedule later = m_plan.eye_later;
    // `derive` takes a label left out as 0, so the first training had the order seed of round 0;
    // counting rounds from 1 gives each later one an order of its own.
    later.seed = TrainRandom::derive(seed, kOrder, round);
    trainer.train(train, &check, later, "eye round " + std::to_string(round));
    report_eye_search(("round " + std::to_string(round)).c_str());
  }
}

// Measures the eye search on the held-back faces without adding windows to a set: the limit is 0
// and the set is null. The seed is the same at each call, so reports after different rounds can be
// compared.
void TrainingRun::report_eye_search(const char* when) {
  const EyeSearchResult r = SearchEyes(m_check_faces, net("eye"), TrainRandom::derive(m_plan.seed, kCheckNearMisses),
                                       0, nullptr, m_pool);
  std::size_t within_010 = 0, within_025 = 0, missed = 0;
  // The counts overlap: an error of 0.08 adds to both the 0.10 and the 0.25 count. Errors of 2.0
  // and above are reported as an eye not found.
  for (double e : r.errors) {
    within_010 += e <= 0.10 ? 1 : 0;
    within_025 += e <= 0.25 ? 1 : 0;
    missed += e >= 2.0 ? 1 : 0;
  }
  // At least 1, so that an empty check list prints 0% instead of dividing by zero.
  const double n = static_cast<double>(std::max<std::size_t>(1, r.faces));
  // Averaged over the eyes found rather than over faces, so eyes that were missed do not pull the
  // mean offset towards zero.
  const cv::Point2d mean_offset = r.offset_sum / static_cast<double>(std::max<std::size_t>(1, r.eyes_found));
  std::printf("eye search on %zu held-back faces after %s: worse eye within 0.10 for %.1f%%, within 0.25 for %.1f%%, "
              "median %.3f, mean offset (%+.3f, %+.3f), an eye not found %.1f%%; false eye windows %.3g%%\n",
              r.faces, when, 100 * within_010 / n, 100 * within_025 / n, Quantile(r.errors, 0.5), mean_offset.x,
              mean_offset.y, 100 * missed / n, 100.0 * r.false_windows / std::max<std::size_t>(1, r.windows));
  std::fflush(stdout);
}
