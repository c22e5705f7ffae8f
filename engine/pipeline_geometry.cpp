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
