#include "link/station/links_fields.h"

#include <algorithm>
#include <cstring>

#include "library/text/text_internal.h"
#include "link/station/links_bulk.h"
#include "link/station/links_dispatch.h"
#include "link/station/links_frames.h"

namespace qe::link {
namespace {

constexpr long kTextSlack = 200;  // bytes beyond the frame's rest
constexpr int kFormatting = 1;

bool no_text_follows(int32_t& value) {
  const int64_t next = links_peek_u32();
  if (next == -2) {  // under four bytes left: an empty text ends the frame, or nothing came
    value = 0;
    return links().in.left() == 0;
  }
  if (next != 0 && next != 0xFFFFFFFF && next != -1) return false;
  value = int32_t(links_get_u32());
  return true;
}

bool applies(AnswerWhen w, int32_t result) {
  switch (w) {
    case AnswerWhen::kAlways: return true;
    case AnswerWhen::kFailed: return result == -1;
    case AnswerWhen::kNotFailed: return result != -1;
    case AnswerWhen::kPositive: return result > 0;
    case AnswerWhen::kZero: return result == 0;
  }
  return false;
}

void put_text16(const std::u16string& t) {
  answer_put_bytes(t.data(), long(t.size()) * 2);
  const char16_t end = 0;
  answer_put_bytes(&end, 2);
}

}  // namespace

std::vector<int32_t> LinksFields::words(int k) const {
  std::vector<int32_t> out(b[k].size() / 4);
  if (!out.empty()) std::memcpy(out.data(), b[k].data(), out.size() * 4);
  if (links().swap) links_swap32(out.data(), long(out.size()));
  return out;
}

bool links_take_text16(std::u16string& out, int32_t& value) {
  out.clear();
  if (no_text_follows(value)) return false;
  value = 0;
  std::vector<char16_t> buffer(size_t((links().in.left() + kTextSlack) / 2 + 1));
  const long n = links_get_text16(buffer.data(), long(buffer.size()));
  out.assign(buffer.data(), size_t(std::max(0L, n - 1)));
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return true;
}

bool links_take_text8(std::string& out, int32_t& value) {
  out.clear();
  if (no_text_follows(value)) return false;
  value = 0;
  std::vector<char> buffer(size_t(links().in.left() + kTextSlack));
  const long n = links_get_text8(buffer.data(), long(buffer.size()));
  out.assign(buffer.data(), size_t(std::max(0L, n)));
  return true;
}

void links_read_fields(const CommandLayout* row, int all_slots, LinksFields& f) {
  if (!row || row->all_slots) {
    for (int k = 0; k < std::min(all_slots, kFieldSlots); ++k) f.s[k] = int32_t(links_get_u32());
    return;
  }
  for (const LayoutField& field : row->request) {
    if (field.kind == FieldKind::kEnd) break;
    const int k = field.slot;
    if (k < 0 || k >= kFieldSlots) continue;
    switch (field.kind) {
      case FieldKind::kI16: f.s[k] = links_get_u16(); break;
      case FieldKind::kI8: f.s[k] = int8_t(links_get_u8()); break;
      case FieldKind::kText8: f.text[k] = links_take_text8(f.a[k], f.s[k]); break;
      case FieldKind::kText16:
      case FieldKind::kText16Null: f.text[k] = links_take_text16(f.w[k], f.s[k]); break;
      case FieldKind::kBytes: {
        long n = field.n;
        if (field.count_slot >= 0 && field.count_slot < kFieldSlots) n *= std::max(0, f.s[field.count_slot]);
        // Only what the record holds: a count never sizes a buffer alone.
        n = std::clamp<long>(n, 0, links().in.left());
        f.b[k].resize(size_t(n));
        links_get_bytes(f.b[k].data(), n);
        break;
      }
      case FieldKind::kBytesOrI32: {
        if (links().in.left() >= field.n) {
          f.b[k].resize(size_t(field.n));
          links_get_bytes(f.b[k].data(), field.n);
          f.text[k] = true;
        } else {
          f.s[k] = int32_t(links_get_u32());
        }
        break;
      }
      default: f.s[k] = int32_t(links_get_u32()); break;
    }
  }
}

void links_put_answer(const CommandLayout* row, const LinksOut& o) {
  const int32_t result = links().result;
  if (row && !row->all_slots)
    for (const AnswerField& a : row->answer) {
      if (a.kind == AnswerPlace::kEnd) break;
      if (!applies(a.when, result)) continue;
      const int k = std::clamp<int>(a.slot, 0, kFieldSlots - 1);
      switch (a.kind) {
        case AnswerPlace::kToSlot: answer_put32(o.v[k]); break;
        case AnswerPlace::kByteToSlot: {
          const uint8_t b = uint8_t(o.v[k]);
          answer_put_bytes(&b, 1);
          break;
        }
        case AnswerPlace::kText16To: put_text16(o.t[k]); break;
        case AnswerPlace::kText16Area: put_text16(o.area_text); break;
        case AnswerPlace::kText8To: answer_put_bytes(o.t8[k].c_str(), long(o.t8[k].size()) + 1); break;
        case AnswerPlace::kBytesTo: {
          // Exactly n bytes: the object server reads that many.
          std::vector<uint8_t> b(size_t(a.n), 0);
          std::copy_n(o.b[k].begin(), std::min(b.size(), o.b[k].size()), b.begin());
          answer_put_bytes(b.data(), long(b.size()));
          break;
        }
        case AnswerPlace::kEnd: break;
      }
    }
  answer_put_bytes(o.extra.data(), long(o.extra.size()));
}

LinksUnformatted::LinksUnformatted() : before_(qe_set_text_formating(-1)) { qe_set_text_formating(0); }
LinksUnformatted::~LinksUnformatted() {
  if (before_ & kFormatting) qe_set_text_formating(1);
}

}  // namespace qe::link
