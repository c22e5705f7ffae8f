#pragma once
// TrainingRun: the whole training of the four networks from the research
// data, in the order the networks depend on each other.
//
// 1. The annotated faces are read and split (DataSplit.h); training uses
//    the near-frontal faces of the training part (roll within 30 degrees,
//    nose offset within 0.3 eye distances), the check sets printed beside
//    each epoch come from the validation part and are never trained on.
// 2. "umec", "face17c" and "face18c" start from the seeded initial weights
//    of tools/netgen and learn the faces against random windows of the
//    training face-free pictures; then, for each bootstrapping round, the
//    windows of those pictures that they still take for faces are added to
//    their negatives and training goes on: candidate windows for "umec",
//    windows where "face17c" fires for "face17c", windows where both
//    verifiers fire for "face18c".
// 3. The verifiers' operating point is set on the calibration part
//    (VerifierCalibration.h).
// 4. "eye" learns eye-centred windows against off-centre windows of the same
//    faces.
// Every random choice comes from the plan's seed: the same seed, data and
// plan give the same weights. Thread safety: none; uses the pool.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "detect/XWindowPrep.h"
#include "tools/trainer/FaceData.h"
#include "tools/trainer/NetTrainer.h"
#include "tools/trainer/SampleSet.h"
#include "tools/trainer/TrainNet.h"
#include "tools/trainer/TrainingPictures.h"
#include "tools/trainer/TrainingWindows.h"
#include "tools/trainer/WorkerPool.h"

struct TrainingPlan {
  std::uint64_t seed = 1;
  int rounds = 7;
  int candidate_per_face = 6;
  int verifier_per_face = 6;
  int verifier_near_misses = 3;
  EyeWindowCounts eye_windows{10, 12, 12, 12, 25};
  int eye_rounds = 3;           // bootstrapping rounds of the eye network
  std::size_t eye_misses = 20;  // false eyes kept per face and round
  std::size_t random_negatives = 60000;
  std::size_t harvest_per_picture = 150;
  int verifier_stride = 2;
  // Total weight of the negatives against the positives: the candidate
  // network must miss few faces (the verifiers reject what it lets through).
  float candidate_negative_share = 0.3f;
  float verifier_negative_share = 1.5f;
  // CheckHead must accept this share of the calibration faces' canonical crops.
  double verifier_acceptance = 0.97;
  TrainSchedule first{12, 64, 1e-3, 1e-4, 0, 0};
  TrainSchedule later{6, 64, 5e-4, 5e-5, 0, 0};
  TrainSchedule eye{30, 64, 3e-3, 1e-4, 0, 0};
  TrainSchedule eye_later{10, 64, 1e-3, 5e-5, 0, 0};
  std::size_t face_limit = 0;      // 0: every training face; else the first N (for quick runs)
  std::size_t picture_limit = 0;   // 0: every face-free picture; else the first N of each split

  // Small sets and few epochs, for trying the tool out in a few minutes.
  static TrainingPlan Quick();
};

class TrainingRun {
 public:
  TrainingRun(const TrainingPlan& plan, WorkerPool& pool);

  // Trains only these networks (default: all); the others keep their
  // starting weights.
  void set_networks(const std::vector<std::string>& keys);
  // Starting weights instead of the seeded initial ones, for the networks
  // given.
  bool set_start_weights(const std::map<std::string, std::vector<float>>& weights, std::string& error);

  // Reads the annotations, the training and check faces and the face-free
  // pictures of `facefree_folders`. False with a message when there are no
  // faces or no face-free pictures.
  bool load(const std::string& data_dir, const std::vector<std::string>& facefree_folders, std::string& error);

  void train_face_networks();
  // Lowers the verifiers' output biases to the calibrated operating point.
  void calibrate_verifiers();
  void train_eye_network();

  // The network of a key ("umec", "face17c", "face18c", "eye").
  const TrainNet& network(const std::string& key) const { return *m_nets.at(key); }
  // One line on what the run read: faces and pictures, trained and held back.
  const std::string& data_summary() const { return m_summary; }

 private:
  TrainNet& net(const std::string& key) { return *m_nets.at(key); }
  std::vector<const FacefreePicture*> pictures(SplitPart part) const;
  bool trains(const std::string& key) const;
  float negative_share(const std::string& key) const;
  void start_face_network(const std::string& key, WindowSet& train, WindowSet& check, std::uint64_t stream);
  void harvest_round(int round);
  void report_harvest(const char* what, const struct HarvestCounts& counts) const;
  void report_eye_search(const char* when);

  TrainingPlan m_plan;
  WorkerPool& m_pool;
  XWindowPrep m_prep;
  std::vector<AnnotatedFace> m_annotations;
  std::string m_data_dir;
  std::vector<TrainingFace> m_train_faces, m_check_faces;
  std::vector<const AnnotatedFace*> m_calibration_faces;
  std::vector<FacefreePicture> m_facefree;
  std::map<std::string, std::unique_ptr<TrainNet>> m_nets;
  std::map<std::string, std::unique_ptr<NetTrainer>> m_trainers;
  std::map<std::string, std::unique_ptr<WindowSet>> m_sets, m_checks;
  std::string m_summary;
  std::vector<std::string> m_train_keys;
};
