#include "pose/RK_Material.h"

#include <initializer_list>

namespace {

RK_Vector rgba(float r, float g, float b, float a) {
  RK_Vector colour(4);
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  colour[3] = a;
  return colour;
}

RK_Vector grey(float level) { return rgba(level, level, level, 1.0f); }

}  // namespace

RK_Material::RK_Material()
    : first_colour(grey(0.321568f)),
      second_colour(grey(0.674509f)),
      third_colour(grey(0.156862f)),
      fourth_colour(rgba(0.7f, 0.1f, 0.25f, 1.0f)) {}

void RK_Material::MakeWhite() {
  const std::int32_t kept_version = version;
  *this = RK_Material();
  version = kept_version;
  first_colour = grey(1.0f);
  second_colour = grey(1.0f);
  third_colour = grey(1.0f);
  first_scalar = 0.0f;
  vector = RK_Vector3D(1.0f, 1.0f, 1.0f);
}

RK_InStream* RK_Material::read(RK_InStream& in) {
  if (!in.read_value(version) || !in.read_value(first_scalar) || !in.read_value(second_scalar) ||
      !in.read(flags, sizeof flags) || !in.read_value(flag) || !in.read_value(number)) {
    return nullptr;
  }
  for (RK_Vector* colour : {&first_colour, &second_colour, &third_colour, &fourth_colour}) {
    if (!colour->read(in)) return nullptr;
  }
  return vector.read(in);
}
