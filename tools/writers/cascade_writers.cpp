#include "tools/writers/cascade_writers.h"

#include <cstdint>
#include <vector>

namespace {

void write_rect(RK_OutStream& out, const rk_cascade_rect& r) {
  out.write_value(r.x);
  out.write_value(r.y);
  out.write_value(r.width);
  out.write_value(r.height);
}

template <class T, class WriteOne>
void write_counted(RK_OutStream& out, const std::vector<T>& items, WriteOne write_one) {
  out.write_value(static_cast<std::int32_t>(items.size()));
  for (const T& item : items) write_one(item);
}

}  // namespace

void rk_write(RK_OutStream& out, const RK_Cascade& c) {
  out.write_value(c.leading_word);
  out.write_value(c.stump_based);
  out.write_value(c.stage_type);
  out.write_value(c.feature_type);
  out.write_value(c.ncategories);
  out.write_value(c.window_height);
  out.write_value(c.window_width);
  write_counted(out, c.stages, [&](const rk_cascade_stage& s) {
    out.write_value(s.first);
    out.write_value(s.ntrees);
    out.write_value(s.threshold);
  });
  write_counted(out, c.node_counts, [&](std::int32_t n) { out.write_value(n); });
  write_counted(out, c.nodes, [&](const rk_cascade_node& n) {
    out.write_value(n.feature);
    out.write_value(n.left);
    out.write_value(n.right);
    out.write_value(n.threshold);
  });
  write_counted(out, c.leaves, [&](float v) { out.write_value(v); });
  write_counted(out, c.subsets, [&](std::int32_t v) { out.write_value(v); });
  out.write_value(static_cast<std::int32_t>(c.features.size()));
  out.write_value(c.evaluator_width);
  out.write_value(c.evaluator_height);
  out.write_value(c.offset);
  write_rect(out, c.normalisation);
  for (const rk_cascade_rect& f : c.features) write_rect(out, f);
}

void rk_write(RK_OutStream& out, const RK_CascadeClassifier& classifier) { rk_write(out, classifier.cascade()); }
