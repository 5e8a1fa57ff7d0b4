#include "library/transport/bulk.h"

#include <algorithm>
#include <cstring>

#include "library/images/bitmap.h"
#include "library/text/text.h"
#include "library/transport/transport.h"
#include "library/vectors/vector.h"

namespace qe {
namespace {

const qe_wchar* text_of(intptr_t v) { return is_pointer(v) ? reinterpret_cast<const qe_wchar*>(v) : nullptr; }

int64_t units(const qe_wchar* t) {
  if (!t) return 0;
  int64_t n = 0;
  while (t[n]) ++n;
  return n;
}

constexpr size_t kElementSize = 12;

void put32(std::vector<uint8_t>& out, int64_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> element_bytes(const uint8_t* e) {
  std::vector<uint8_t> out(e, e + kElementSize);
  int32_t handle;
  std::memcpy(&handle, e + 4, sizeof handle);
  const int kind = e[0] & QE_GKIND_MASK;
  const bool texted = kind == QE_GTEXT || kind == QE_GBITMAP || kind == QE_GTEXTW || kind == QE_GNAME;
  const void* text = texted && is_pointer(handle) ? qe_vector_handle_ptr(handle) : nullptr;
  if (text) {
    auto append = [&out](const void* p, size_t bytes) {
      out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + bytes);
    };
    if (kind == QE_GTEXT) {  // 8-bit text, sent as 16-bit text
      const char* narrow = static_cast<const char*>(text);
      std::vector<qe_wchar> wide(std::strlen(narrow) + 1, 0);
      ansi_to_unicode(narrow, wide.data());
      append(wide.data(), (units(wide.data()) + 1) * 2);
    } else if (kind == QE_GTEXTW) {
      append(text, static_cast<size_t>(units(static_cast<const qe_wchar*>(text)) + 1) * 2);
    } else {
      append(text, std::strlen(static_cast<const char*>(text)) + 1);
    }
  }
  out.resize((out.size() + 3) / 4 * 4, 0);
  return out;
}

std::vector<uint8_t> image_block(const void* const* images, int64_t count) {
  std::vector<uint8_t> block;
  put32(block, 0);
  for (int64_t i = 0; images && i < count; ++i) {
    const void* image = images[i];
    const long size = image && is_pointer(reinterpret_cast<intptr_t>(image)) ? qe_get_image_size(image) : 0;
    put32(block, size > 0 ? size : 0);
    if (size > 0) block.insert(block.end(), static_cast<const uint8_t*>(image), static_cast<const uint8_t*>(image) + size);
  }
  const int64_t total = static_cast<int64_t>(block.size());
  std::memcpy(block.data(), &total, 4);
  return block;
}

size_t chunk_capacity(int32_t data_size, bool redidur) {
  if (redidur) return 1500;
  return data_size > 177 ? static_cast<size_t>(data_size - 177) : 0;
}

std::vector<BulkPhase> plan_bulk(uint32_t command, int32_t* s, const intptr_t* caller, int32_t chunk) {
  auto ptr = [caller](int k) -> const void* {
    return is_pointer(caller[k]) ? reinterpret_cast<const void*>(caller[k]) : nullptr;
  };
  std::vector<BulkPhase> phases;
  switch (command & 0xff) {
    case 3:    // qe_set_icon_list
    case 108:  // qe_set_image_list
      phases.push_back({ChunkKind::Items4, ptr(2), s[4]});
      if (s[6] != 0 && (command & 0xff) == 3) phases.push_back({ChunkKind::Records, ptr(5), s[6]});
      if (s[6] != 0 && (command & 0xff) == 108) {
        auto block = std::make_shared<const std::vector<uint8_t>>(
            image_block(static_cast<const void* const*>(ptr(5)), s[6]));
        phases.push_back({ChunkKind::Bytes, block->data(), static_cast<int64_t>(block->size()), block});
      }
      phases.push_back({ChunkKind::TextList, ptr(3), s[4]});
      s[2] = s[3] = s[5] = chunk;
      break;
    case 9:   // qe_set_g_obj
    case 73:  // qe_change_g_obj
      if (s[2] == 0 || s[3] < 0) break;
      phases.push_back({ChunkKind::Elements, ptr(2), s[3]});
      break;
    case 43:  // qe_rs_load of a resource in memory
      if (s[2] != 16) break;
      for (int k = 0; k < 3; ++k) {
        int32_t n = s[5 + k];
        if (s[8 + k] > 0 && s[8 + k] < n) n = s[8 + k];
        phases.push_back({ChunkKind::Bytes, ptr(11 + k), n});
      }
      break;
    case 47:  // qe_set_list
      if (s[3] == 0 || s[6] == 22) break;
      if (s[3] == -1) {
        const qe_wchar* t = text_of(caller[2]);
        TextMeasure m = measure_text(t);
        s[7] = m.size;
        s[8] = (m.lines == 0 && units(t) > 0) ? 1 : m.lines;
        phases.push_back({ChunkKind::Text, t, 0});
      } else if (s[3] > 0) {
        auto list = static_cast<const qe_wchar* const*>(ptr(2));
        s[7] = qe_sizeof_list(list, s[3]);
        s[8] = s[3];
        phases.push_back({ChunkKind::TextList, list, s[3]});
      } else {
        break;
      }
      s[2] = chunk;
      s[3] = -1;
      break;
    case 99: {  // qe_set_dialog_text
      const qe_wchar* t = text_of(caller[2]);
      s[3] = measure_text(t).size;
      s[2] = chunk;
      phases.push_back({ChunkKind::Text, t, 0});
      break;
    }
    case 102: {  // qe_change_ltext
      if (s[2] != 5 && s[2] != 16) break;
      const qe_wchar* t = text_of(caller[11]);
      TextMeasure m = measure_text(t);
      s[6] = m.size;
      s[7] = m.lines;
      s[5] = chunk;
      phases.push_back({ChunkKind::Text, t, 0});
      break;
    }
    case 128: {  // qe_set_bitmap
      int64_t n = s[4] < 0 ? -static_cast<int64_t>(s[4]) : s[4];
      // Data handed over in a shared area has no pointer here: nothing to send in chunks.
      if (n < 1 || s[2] == 4 || (s[2] & (1 << 28)) || !ptr(3)) break;
      phases.push_back({ChunkKind::Bytes, ptr(3), n});
      s[3] = chunk;
      break;
    }
    case 129:  // qe_set_bitmap_pool
      phases.push_back({ChunkKind::Records, ptr(2), s[3]});
      s[2] = chunk;
      break;
    case 160:    // qe_draw_dialogbox
    case 184: {  // qe_calculate_dialogbox
      const qe_wchar* t = text_of(caller[0]);
      TextMeasure m = measure_text(t);
      int32_t lines = m.lines + (m.size != 0 ? 1 : 0);
      if ((command & 0xff) == 160) {
        s[7] = m.size;
        s[8] = lines;
      } else {
        s[4] = lines;
      }
      s[0] = chunk;
      phases.push_back({ChunkKind::Text, t, 0});
      break;
    }
    case 181: {  // qe_set_para_obj
      if (s[4] <= 0) break;
      auto list = static_cast<const qe_wchar* const*>(ptr(2));
      phases.push_back({ChunkKind::Items4, ptr(3), s[4]});
      phases.push_back({ChunkKind::TextList, list, s[4]});
      s[7] = qe_sizeof_list(list, s[4]);
      break;
    }
    case 232:  // qe_remote_write
      phases.push_back({ChunkKind::Bytes, ptr(2), s[3]});
      s[2] = chunk;
      break;
    default:
      break;
  }
  for (auto& p : phases)
    if (p.count < 0) p.count = 0;
  return phases;
}

ChunkFiller::ChunkFiller(const BulkPhase& phase) : phase_(phase) {
  if (phase_.kind == ChunkKind::Text) text_length_ = units(static_cast<const qe_wchar*>(phase_.data));
}

bool ChunkFiller::fill(uint8_t* buf, size_t capacity, int32_t* items) {
  *items = 0;
  switch (phase_.kind) {
    case ChunkKind::Bytes:
    case ChunkKind::Items4:
    case ChunkKind::Records: {
      size_t size = phase_.kind == ChunkKind::Bytes ? 1 : phase_.kind == ChunkKind::Items4 ? 4 : kIconRecordSize;
      int64_t n = std::min<int64_t>(static_cast<int64_t>(capacity / size), phase_.count - pos_);
      if (n < 0) n = 0;
      size_t bytes = static_cast<size_t>(n) * size;
      // A missing array travels as zeros, so that both sides still count alike.
      if (phase_.data)
        std::memcpy(buf, static_cast<const uint8_t*>(phase_.data) + pos_ * static_cast<int64_t>(size), bytes);
      else
        std::memset(buf, 0, bytes);
      pos_ += n;
      *items = static_cast<int32_t>(n);
      return pos_ < phase_.count;
    }
    case ChunkKind::Elements: {
      auto elements = static_cast<const uint8_t*>(phase_.data);
      size_t used = 0;
      while (elements && pos_ < phase_.count) {
        std::vector<uint8_t> one = element_bytes(elements + pos_ * static_cast<int64_t>(kElementSize));
        if (used + one.size() > capacity) {
          if (used > 0) break;
          // An element whose text alone outgrows the chunk: its text is cut, the zero kept.
          one.resize(capacity / 4 * 4);
          if (one.size() > kElementSize) std::memset(one.data() + one.size() - 2, 0, 2);
        }
        std::memcpy(buf + used, one.data(), one.size());
        used += one.size();
        ++pos_;
        ++*items;
      }
      return elements && pos_ < phase_.count;
    }
    case ChunkKind::Text: {
      auto text = static_cast<const qe_wchar*>(phase_.data);
      int64_t room = static_cast<int64_t>(capacity / 2) - 1;
      int64_t n = std::clamp<int64_t>(text_length_ - pos_, 0, std::max<int64_t>(room, 0));
      if (n > 0) std::memcpy(buf, text + pos_, static_cast<size_t>(n) * 2);
      buf[2 * n] = buf[2 * n + 1] = 0;
      pos_ += n;
      *items = static_cast<int32_t>(n);
      return pos_ < text_length_;
    }
    case ChunkKind::TextList: {
      auto list = static_cast<const qe_wchar* const*>(phase_.data);
      auto* out = reinterpret_cast<qe_wchar*>(buf);
      // Room for characters, each line's LF included, with the terminator kept free.
      int64_t room = static_cast<int64_t>(capacity / 2) - 1, used = 0;
      bool first = true;
      while (pos_ < phase_.count) {
        const qe_wchar* line = list ? list[pos_] : nullptr;
        int64_t len = 0;
        for (int64_t k = 0; line && line[k]; ++k)
          if (line[k] != u'\r' && line[k] != u'\n') ++len;
        if (used + len + 1 > room) {
          if (!first) break;
          len = std::max<int64_t>(room - 1, 0);  // a first line that does not fit is cut
        }
        int64_t written = 0;
        for (int64_t k = 0; line && line[k] && written < len; ++k) {
          if (line[k] == u'\r' || line[k] == u'\n') continue;
          qe_wchar c = line[k];
          std::memcpy(out + used + written, &c, 2);
          ++written;
        }
        qe_wchar lf = u'\n';
        std::memcpy(out + used + written, &lf, 2);
        used += written + 1;
        ++pos_;
        first = false;
      }
      qe_wchar zero = 0;
      std::memcpy(out + used, &zero, 2);
      *items = static_cast<int32_t>(used);
      return pos_ < phase_.count;
    }
  }
  return false;
}

}  // namespace qe
