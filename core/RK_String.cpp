#include "core/RK_String.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "core/RK_InStream.h"
#include "core/RK_Vector3D.h"

RK_String::RK_String() { replace("", 0, "", 0); }

RK_String::RK_String(const char* text) { replace(text ? text : "", text ? std::strlen(text) : 0, "", 0); }

RK_String::RK_String(const RK_String& other) { replace(other.m_data, other.length(), "", 0); }

RK_String::RK_String(int value) : RK_String() { append_int(value); }

RK_String::RK_String(float value, int digits) : RK_String() { append_float(value, digits); }

RK_String::RK_String(const RK_Vector3D& v, int digits) : RK_String("(") {
  append_float(v.x, digits);
  *this += ',';
  append_float(v.y, digits);
  *this += ',';
  append_float(v.z, digits);
  *this += ')';
}

RK_String::~RK_String() { delete[] m_data; }

// Text a then text b. Written in place when both fit the buffer and b does
// not come from it; a may be the buffer's own start (an append).
void RK_String::replace(const char* a, std::size_t na, const char* b, std::size_t nb) {
  const std::size_t bytes = na + nb + 1;
  const bool in_place = bytes <= m_size && (a == m_data || !inside(a)) && !inside(b);
  char* target = in_place ? m_data : new char[bytes];
  if (a != target) std::memcpy(target, a, na);
  std::memcpy(target + na, b, nb);
  target[na + nb] = '\0';
  if (!in_place) {
    delete[] m_data;
    m_data = target;
    m_size = bytes;
  }
  m_len = static_cast<std::int32_t>(bytes);
}

bool RK_String::inside(const char* p) const {
  const std::less<const char*> before;
  return m_data && !before(p, m_data) && before(p, m_data + m_size);
}

RK_String& RK_String::operator=(const char* text) {
  if (text != m_data) replace(text ? text : "", text ? std::strlen(text) : 0, "", 0);
  return *this;
}

RK_String& RK_String::operator=(const RK_String& other) {
  if (&other != this) replace(other.text(), other.length(), "", 0);
  return *this;
}

RK_String& RK_String::operator+=(const char* text) {
  if (text) replace(this->text(), length(), text, std::strlen(text));
  return *this;
}

RK_String& RK_String::operator+=(const RK_String& other) {
  replace(text(), length(), other.text(), other.length());  // other may be this string
  return *this;
}

RK_String& RK_String::operator+=(char c) {
  replace(text(), length(), &c, 1);
  return *this;
}

RK_String RK_String::operator+(const RK_String& other) const {
  RK_String sum(*this);
  sum += other;
  return sum;
}

RK_String RK_String::operator+(const char* text) const {
  RK_String sum(*this);
  sum += text;
  return sum;
}

void RK_String::append_int(int value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  *this += digits;
}

// Truncating float format in 32-bit arithmetic: sign, integer part, a point
// that is always written, then `digits` digits each taken by floor.
void RK_String::append_float(float value, int digits) {
  if (value < 0.0f) *this += '-';
  const float magnitude = std::fabs(value);
  const float whole = static_cast<float>(std::floor(static_cast<double>(magnitude)));
  const bool fits = whole < 2147483648.0f;
  append_int(fits ? static_cast<int>(whole) : std::numeric_limits<int>::max());
  *this += '.';
  float fraction = magnitude - whole;
  for (int i = 0; i < digits; ++i) {
    fraction = fraction * 10.0f;
    const float digit = static_cast<float>(std::floor(static_cast<double>(fraction)));
    append_int(static_cast<int>(digit));
    fraction = fraction - digit;
  }
}

void RK_String::clear() { replace("", 0, "", 0); }

// The compared text ends at its first NUL or newline; every byte before that
// must match, and this string must end exactly there.
bool RK_String::operator==(const char* text) const {
  if (!text) return false;
  const int n = length();
  int i = 0;
  for (; text[i] != '\0' && text[i] != '\n'; ++i) {
    if (i == n || text[i] != m_data[i]) return false;
  }
  return i == n;
}

RK_InStream* RK_String::read(RK_InStream& in) {
  std::int32_t n = 0;
  if (!in.read_value(n) || n < 1 || !in.can_hold(n, 1)) return nullptr;
  std::unique_ptr<char[]> bytes(new char[static_cast<std::size_t>(n)]);
  if (!in.read(bytes.get(), static_cast<std::size_t>(n))) return nullptr;
  bytes[static_cast<std::size_t>(n) - 1] = '\0';
  *this = bytes.get();
  return &in;
}
