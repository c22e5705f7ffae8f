#pragma once
// Plain integer rectangles and sizes of the cascade search, in pixels.

struct rk_size {
  int width = 0;
  int height = 0;
  bool operator==(const rk_size& o) const { return width == o.width && height == o.height; }
};

struct rk_rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const rk_rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
  bool operator!=(const rk_rect& o) const { return !(*this == o); }
};

// The part of `r` inside `bounds`; an empty rectangle (all zero) when they do
// not overlap.
rk_rect rk_intersect(const rk_rect& r, const rk_rect& bounds);
