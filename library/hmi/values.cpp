// Values in the 8-byte layout of a type code: conversions and comparison as
// the display and the value texts need them.
#include <cmath>
#include <cstdint>

#include "library/hmi/hmi_internal.h"

namespace qe::hmi {

namespace {

// A real truncated toward zero and saturated to int64 (NaN gives 0).
int64_t to_int64(double d) {
  if (!(d == d)) return 0;
  if (d >= 9.2233720368547758e18) return INT64_MAX;
  if (d <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(d);
}

template <typename T>
int order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

double value_to_double(int32_t type, const hmi_value& v) {
  switch (type) {
    case HMI_SINT8: return v.s8;
    case HMI_UINT8: return v.u8;
    case HMI_SINT16: return v.s16;
    case HMI_UINT16: return v.u16;
    case HMI_SINT32: return v.s32;
    case HMI_UINT32: return v.u32;
    case HMI_SINT64: return static_cast<double>(v.s64);
    case HMI_UINT64: return static_cast<double>(v.u64);
    case HMI_FLOAT: return v.f;
    case HMI_DOUBLE: return v.d;
    default: return 0;
  }
}

int32_t value_to_int32(int32_t type, const hmi_value& v) {
  switch (type) {
    case HMI_SINT8: return v.s8;
    case HMI_UINT8: return v.u8;
    case HMI_SINT16: return v.s16;
    case HMI_UINT16: return v.u16;
    case HMI_SINT32: case HMI_UINT32: case HMI_SINT64: case HMI_UINT64: return v.s32;
    case HMI_FLOAT: case HMI_DOUBLE: {
      int64_t n = to_int64(type == HMI_FLOAT ? v.f : v.d);
      return n > INT32_MAX ? INT32_MAX : (n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n));
    }
    default: return 0;
  }
}

int compare_values(int32_t type, const hmi_value& a, const hmi_value& b) {
  switch (type) {
    case HMI_SINT8: return order(a.s8, b.s8);
    case HMI_UINT8: return order(a.u8, b.u8);
    case HMI_SINT16: return order(a.s16, b.s16);
    case HMI_UINT16: return order(a.u16, b.u16);
    case HMI_SINT32: return order(a.s32, b.s32);
    case HMI_UINT32: return order(a.u32, b.u32);
    case HMI_SINT64: return order(a.s64, b.s64);
    case HMI_UINT64: return order(a.u64, b.u64);
    case HMI_FLOAT: return order(a.f, b.f);
    case HMI_DOUBLE: return order(a.d, b.d);
    default: return 0;
  }
}

bool value_is_zero(int32_t type, const hmi_value& v) {
  hmi_value zero{};
  return compare_values(type, v, zero) == 0;
}

hmi_value value_from_double(int32_t type, double d) {
  hmi_value v{};
  // uint64 values from 2^63 on do not fit int64: they are taken as unsigned.
  uint64_t bits = d >= 9.2233720368547758e18 && d < 1.8446744073709552e19 ? static_cast<uint64_t>(d)
                                                                           : static_cast<uint64_t>(to_int64(d));
  switch (type) {
    case HMI_SINT8: case HMI_UINT8: v.u8 = static_cast<uint8_t>(bits); break;
    case HMI_SINT16: case HMI_UINT16: v.u16 = static_cast<uint16_t>(bits); break;
    case HMI_SINT32: case HMI_UINT32: v.u32 = static_cast<uint32_t>(bits); break;
    case HMI_SINT64: v.s64 = to_int64(d); break;
    case HMI_UINT64: v.u64 = bits; break;
    case HMI_FLOAT: v.f = static_cast<float>(d); break;
    case HMI_DOUBLE: v.d = d; break;
    default: break;
  }
  return v;
}

}  // namespace qe::hmi
