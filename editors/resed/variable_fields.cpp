#include "editors/resed/variable_fields.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qe::resed {
namespace {

// List position -> type code: float, double, sint8, sint16, sint32, sint64,
// uint8, uint16, uint32, uint64, string.
constexpr int32_t kTypeAt[] = {HMI_FLOAT,  HMI_DOUBLE, HMI_SINT8,  HMI_SINT16, HMI_SINT32, HMI_SINT64,
                               HMI_UINT8,  HMI_UINT16, HMI_UINT32, HMI_UINT64, HMI_STRING};

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Plain decimal notation only: no hex, no "inf" or "nan".
bool decimal_shape(const std::string& t, bool* integral) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  *integral = i == t.size();
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    const size_t exponent = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == exponent) return false;
  }
  return i == t.size();
}

struct Range {
  double low, high;
};

Range range_of(int32_t type) {
  switch (type) {
    case HMI_SINT8: return {-128.0, 127.0};
    case HMI_UINT8: return {0.0, 255.0};
    case HMI_SINT16: return {-32768.0, 32767.0};
    case HMI_UINT16: return {0.0, 65535.0};
    case HMI_SINT32: return {-2147483648.0, 2147483647.0};
    case HMI_UINT32: return {0.0, 4294967295.0};
    default: return {0.0, 0.0};
  }
}

bool signed64_from(const std::string& t, bool integral, int64_t* out) {
  if (integral) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t.c_str(), &end, 10);
    if (errno == ERANGE) return false;
    *out = v;
    return true;
  }
  const double d = std::trunc(std::strtod(t.c_str(), nullptr));
  // 2^63 itself does not fit.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
  *out = static_cast<int64_t>(d);
  return true;
}

bool unsigned64_from(const std::string& t, bool integral, uint64_t* out) {
  if (integral) {
    // strtoull takes "-1" for the largest value.
    if (t[0] == '-') {
      if (t.find_first_not_of("-+0") != std::string::npos) return false;
      *out = 0;
      return true;
    }
    errno = 0;
    const unsigned long long v = std::strtoull(t.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    *out = v;
    return true;
  }
  const double d = std::trunc(std::strtod(t.c_str(), nullptr));
  if (!(d >= 0.0 && d < 18446744073709551616.0)) return false;
  *out = static_cast<uint64_t>(d);
  return true;
}

// The shortest text that reads back to the same value.
template <typename T>
std::string shortest(T v, int from, int to) {
  char buffer[64];
  for (int digits = from; digits <= to; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(v));
    if (static_cast<T>(std::strtod(buffer, nullptr)) == v) break;
  }
  return buffer;
}

}  // namespace

int type_list_position(int32_t type) {
  for (int i = 0; i < static_cast<int>(std::size(kTypeAt)); ++i)
    if (kTypeAt[i] == type) return i;
  return -1;
}

int32_t type_at_list_position(int position) {
  if (position < 0 || position >= static_cast<int>(std::size(kTypeAt))) return HMI_INVALID_TYPE;
  return kTypeAt[position];
}

bool is_array_with_elements(const data_node& n) { return n.type == HMI_KIND_ARRAY && n.dimension > 0; }

bool is_container_node(const data_node& n) {
  switch (n.type) {
    case HMI_KIND_SYSTEM: case HMI_KIND_NODE: case HMI_KIND_MEMORY: case HMI_KIND_GROUP: case HMI_KIND_IGNORE:
      return true;
    case HMI_KIND_ARRAY: return n.dimension <= 0;
    default: return false;
  }
}

int kind_position_of(const data_node& n, const data_node* element) {
  if (n.type == HMI_INVALID_TYPE) return kKindNone;
  if (is_array_with_elements(n)) return kKindArray;
  if ((n.flags & HMI_NODE_GENERATOR) && n.type == HMI_KIND_GROUP) return kKindGenerator;
  if (is_container_node(n)) return kKindGroup;
  if ((n.flags & HMI_CLASS_MASK) == HMI_CLASS_UNIT && n.attributes && *n.attributes) return kKindUnit;
  (void)element;
  return n.type == HMI_STRING ? kKindString : kKindVariable;
}

bool value_from_text(const std::string& text, int32_t type, hmi_value* out) {
  const std::string t = trimmed(text);
  hmi_value v{};
  bool integral = true;
  if (type < HMI_SINT8 || type > HMI_DOUBLE) return false;
  if (t.empty()) {
    *out = v;  // an emptied field stands for 0
    return true;
  }
  if (!decimal_shape(t, &integral)) return false;
  switch (type) {
    case HMI_FLOAT: {
      const double d = std::strtod(t.c_str(), nullptr);
      if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
      v.f = static_cast<float>(d);
      break;
    }
    case HMI_DOUBLE: {
      errno = 0;
      const double d = std::strtod(t.c_str(), nullptr);
      if (!std::isfinite(d) || (errno == ERANGE && std::fabs(d) > 1.0)) return false;
      v.d = d;
      break;
    }
    case HMI_SINT64:
      if (!signed64_from(t, integral, &v.s64)) return false;
      break;
    case HMI_UINT64:
      if (!unsigned64_from(t, integral, &v.u64)) return false;
      break;
    case HMI_SINT8: case HMI_UINT8: case HMI_SINT16: case HMI_UINT16: case HMI_SINT32: case HMI_UINT32: {
      int64_t whole = 0;
      if (!signed64_from(t, integral, &whole)) return false;
      const Range r = range_of(type);
      if (static_cast<double>(whole) < r.low || static_cast<double>(whole) > r.high) return false;
      switch (type) {
        case HMI_SINT8: v.s8 = static_cast<int8_t>(whole); break;
        case HMI_UINT8: v.u8 = static_cast<uint8_t>(whole); break;
        case HMI_SINT16: v.s16 = static_cast<int16_t>(whole); break;
        case HMI_UINT16: v.u16 = static_cast<uint16_t>(whole); break;
        case HMI_SINT32: v.s32 = static_cast<int32_t>(whole); break;
        default: v.u32 = static_cast<uint32_t>(whole); break;
      }
      break;
    }
    default: return false;
  }
  *out = v;
  return true;
}

std::string value_as_text(int32_t type, const hmi_value& v) {
  switch (type) {
    case HMI_SINT8: return std::to_string(v.s8);
    case HMI_UINT8: return std::to_string(v.u8);
    case HMI_SINT16: return std::to_string(v.s16);
    case HMI_UINT16: return std::to_string(v.u16);
    case HMI_SINT32: return std::to_string(v.s32);
    case HMI_UINT32: return std::to_string(v.u32);
    case HMI_SINT64: return std::to_string(v.s64);
    case HMI_UINT64: return std::to_string(v.u64);
    // "%g" alone would round a value that is only shown and confirmed.
    case HMI_FLOAT: return shortest(v.f, 6, 9);
    case HMI_DOUBLE: return shortest(v.d, 6, 17);
    default: return "0";
  }
}

std::string unit_parameter_text(const std::string& unit1, const std::string& unit2, const std::string& factor,
                                const std::string& offset_before, const std::string& offset_after) {
  std::string text = "unit1=\"" + unit1 + "\" unit2=\"" + unit2 + "\" factor=\"" + (factor.empty() ? "1.0" : factor) + "\"";
  if (!offset_before.empty()) text += " offset_before=\"" + offset_before + "\"";
  if (!offset_after.empty()) text += " offset_after=\"" + offset_after + "\"";
  return text;
}

bool own_name_allowed(const std::string& name) {
  if (name.empty() || name.size() > kOwnNameMax) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || std::string(".:[]\"'<>&$()=,").find(static_cast<char>(c)) != std::string::npos)
      return false;
  return true;
}

bool plain_text_allowed(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == '"' || c == '<') return false;
  return true;
}

bool count_from_text(const std::string& text, int32_t limit, int32_t* out) {
  const std::string t = trimmed(text);
  bool integral = true;
  if (t.empty()) {
    *out = 1;
    return true;
  }
  if (!decimal_shape(t, &integral)) return false;
  int64_t n = 0;
  if (!signed64_from(t, integral, &n) || n > limit) return false;
  *out = n < 1 ? 1 : static_cast<int32_t>(n);
  return true;
}

}  // namespace qe::resed
