#include "engine/data_file_layout.h"

namespace {

bool read_leading_word(RK_InStream& in, DataFileModels&) {
  std::int32_t word = 0;
  return in.read_value(word);
}

bool read_head_cascade(RK_InStream& in, DataFileModels& models) { return models.head_cascade.read(in) != nullptr; }

bool read_verify_cascade(RK_InStream& in, DataFileModels& models) { return models.verify_cascade.read(in) != nullptr; }

bool read_pose_set(RK_InStream& in, DataFileModels& models) { return models.pose_set.Read(in) != nullptr; }

bool read_regressor_cascade(RK_InStream& in, DataFileModels& models) {
  return models.regressor_cascade.Read(in) != nullptr;
}

// The converter takes the shapes the regressor cascade fits, and the pose
// index compares its output with the pose shapes; both come earlier in the
// file. A converter expecting another layout, or producing sets whose flat
// length is not the reference shape's, is refused.
bool read_converter(RK_InStream& in, DataFileModels& models) {
  if (!models.converter.Read(in) || !models.converter.Accepts(models.regressor_cascade.m_mean_model)) return false;
  return models.pose_set.lifter.ReferenceShape().length() == 2 * models.converter.output_template.used_point_count();
}

bool read_fit_error_model(RK_InStream& in, DataFileModels& models) { return models.fit_error_model.Read(in) != nullptr; }

// The last record; the pose set then resamples its images to sampler 0.
bool read_auto_mesh(RK_InStream& in, DataFileModels& models) {
  return models.auto_mesh.Read(in) && models.pose_set.SelectSampler(0);
}

constexpr DataRecord kHeadCascade = {"head cascade", read_head_cascade};

constexpr DataRecord kHeadSearchRecords[] = {kHeadCascade};

constexpr DataRecord kFullRecords[] = {
    {"leading word", read_leading_word},
    kHeadCascade,
    {"verify cascade", read_verify_cascade},
    {"pose set", read_pose_set},
    {"regressor cascade", read_regressor_cascade},
    {"annotation converter", read_converter},
    {"fit-error model", read_fit_error_model},
    {"auto mesh", read_auto_mesh},
};

template <std::size_t N>
constexpr DataFileLayout layout_of(const char* file_name, const DataRecord (&records)[N]) {
  return DataFileLayout{file_name, records, N};
}

constexpr DataFileLayout kHeadSearchLayout = layout_of("HS.data", kHeadSearchRecords);
constexpr DataFileLayout kFullLayout = layout_of("KTR.data", kFullRecords);

// Reads one record; why it failed, or none.
DataFileOutcome::Failure why_not_read(const DataRecord& record, RK_InStream& in, DataFileModels& models) {
  using Failure = DataFileOutcome::Failure;
  if (record.read(in, models)) return Failure::none;
  if (in.ran_short()) return Failure::file_ends;
  return in.failed() ? Failure::read_error : Failure::invalid;
}

}  // namespace

const DataFileLayout& head_search_layout() { return kHeadSearchLayout; }

const DataFileLayout& full_layout() { return kFullLayout; }

DataFileOutcome read_data_file(const DataFileLayout& layout, RK_InStream& in, DataFileModels& models) {
  DataFileOutcome outcome;
  for (std::size_t i = 0; i < layout.count && outcome.complete(); ++i) {
    const DataRecord& record = layout.records[i];
    outcome.record = &record;
    outcome.record_start = in.position();
    outcome.failure = why_not_read(record, in, models);
    outcome.stopped_at = in.position();
  }
  if (outcome.complete()) outcome.record = nullptr;
  return outcome;
}
