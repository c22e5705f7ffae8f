#include "engine/pipeline_geometry.h"

#include "core/rk_round.h"

RK_Vector2D to_caller(const RK_Vector2D& p, std::int32_t rows, std::int32_t cols, std::int32_t bottom_up) {
  const float frows = static_cast<float>(rows);
  const float y = bottom_up == 0 ? (1.0f - p.y) * frows : p.y * frows;
  return RK_Vector2D(p.x * static_cast<float>(cols), y);
}

RK_EyeGuesses eye_guesses(const RK_NBox& box) {
  const RK_Vector2D& corner = box.bottom_left;
  const RK_Vector2D& size = box.size;
  return {RK_Vector2D(corner.x + 0.35f * size.x, corner.y + 0.6f * size.y),
          RK_Vector2D(corner.x + 0.65f * size.x, corner.y + 0.6f * size.y)};
}

int first_refine_stage(int stage_count) { return rk_round(0.5f * static_cast<float>(stage_count)); }

namespace {

RK_Vector2D times(const RK_Vector2D& a, const RK_Vector2D& b) { return RK_Vector2D(a.x * b.x, a.y * b.y); }
RK_Vector2D divided(const RK_Vector2D& a, const RK_Vector2D& b) { return RK_Vector2D(a.x / b.x, a.y / b.y); }

// Right point, midpoint, left point as one flat vector of six values.
void eye_triple(const RK_Vector2D& right, const RK_Vector2D& left, RK_Vector& flat) {
  const RK_Vector2D middle = (right + left) * 0.5f;
  flat.resize(6);
  flat[0] = right.x;
  flat[1] = right.y;
  flat[2] = middle.x;
  flat[3] = middle.y;
  flat[4] = left.x;
  flat[5] = left.y;
}

}  // namespace

void place_on_eyes(RK_AnnoModel2D& shape, const RK_Vector2D& s, const RK_EyeGuesses& guesses) {
  RK_EyePlacement().Place(shape, s, guesses);
}

void RK_EyePlacement::Place(RK_AnnoModel2D& shape, const RK_Vector2D& s, const RK_EyeGuesses& guesses) {
  const int right = shape.find("RIGHT EYE");
  const int left = shape.find("LEFT EYE");
  if (right < 0 || left < 0) return;
  eye_triple(times(s, shape[right].centre()), times(s, shape[left].centre()), m_source);
  eye_triple(times(s, guesses.right), times(s, guesses.left), m_target);
  m_transform.refit(m_source, m_target);
  for (int a = 0; a < shape.count(); ++a) {
    RK_Annotation2D& annotation = shape[a];
    for (int i = 0; i < annotation.count(); ++i) {
      annotation[i] = divided(m_transform.apply(times(s, annotation[i])), s);
    }
  }
}
