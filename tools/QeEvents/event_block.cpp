#include "event_block.h"

#include <cstdio>

namespace qe {
namespace {

constexpr int kNameUnits = 64;  // name and icon name halves of the entry's 128 units
constexpr uint32_t kAllFields = 0xFFFFFFFFu;

std::u16string widen(const char* text) {
  std::u16string out;
  for (; *text; ++text) out += static_cast<unsigned char>(*text);
  return out;
}

// Every format holds one %d or %x; hex values come as their bit pattern.
std::u16string fmt(const char* format, int value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return widen(buf);
}

const task_entry* entry_at(const BlockContext& c, long long index) {
  if (!c.tasks || index < 0 || index >= c.task_count) return nullptr;
  return &c.tasks[index];
}

std::u16string machine(const BlockContext& c, int32_t pid) {
  if (pid == -1) return u"";
  int owner = (static_cast<uint32_t>(pid) >> 24) & 0xFF;
  if (owner == 0) return u"local";
  const task_entry* e = entry_at(c, owner);
  if (!e || e->pid == -1) return u"";
  std::u16string out;
  for (size_t i = 0; i < sizeof e->display && e->display[i]; ++i)
    out += static_cast<unsigned char>(e->display[i]);
  return out;
}

std::u16string task_of_pid(const BlockContext& c, int32_t pid) {
  for (int i = 1; i < c.task_count; ++i)
    if (c.tasks[i].pid == pid) return entry_text(c.tasks[i], 0);
  return u"";
}

std::u16string object_name(const BlockContext& c, const Qe_event& e, int rsc, int tree,
                           int value) {
  char name[kEventNameSize];
  c.name(e, rsc, tree, value, name);
  return widen(name);
}

std::u16string flag_names(uint32_t flags) {
  static constexpr struct {
    uint32_t bit;
    const char* name;
  } kFlags[] = {{0x8000, "QE_MOUSE_L_PRESSED"}, {0x4000, "QE_MOUSE_M_PRESSED"},
                {0x2000, "QE_MOUSE_R_PRESSED"}, {0x10000, "QE_ALT_PRESSED"},
                {0x20000, "QE_CTRL_PRESSED"},   {0x40000, "QE_SHIFT_PRESSED"}};
  std::u16string out;
  for (const auto& f : kFlags)
    if (flags & f.bit) out += widen(f.name);
  return out;
}

class Rows {
 public:
  void add(std::u16string row) {
    if (row.size() > kRowUnits) row.resize(kRowUnits);
    rows_.push_back(std::move(row));
  }
  // The row with a tab and `tail` when `tail` is not empty.
  void add(std::u16string row, const std::u16string& tail) {
    add(tail.empty() ? std::move(row) : row + u'\t' + tail);
  }
  std::vector<std::u16string> take() { return std::move(rows_); }

 private:
  std::vector<std::u16string> rows_;
};

void head_rows(Rows& rows, const Qe_event& e, int task, uint32_t mask, const char* name,
               const BlockContext& c) {
  const task_entry* entry = entry_at(c, task);
  int32_t pid = entry ? entry->pid : -1;
  std::u16string row0 = c.control + fmt("Task-ID:\t%d\t", pid & 0xFFFFFF) + c.control;
  if (entry) {
    int icon = c.icon_number ? c.icon_number(task) : -1;
    if (c.icon_inline) row0 += c.icon_inline(icon);
    row0 += u' ' + entry_text(*entry, kNameUnits);
  }
  rows.add(row0);
  rows.add(u"Machine:\t\t" + machine(c, pid));
  rows.add(fmt("Event:\t%d", e.object), widen(name));
  rows.add(mask & kFieldWindowId ? fmt("window_id:\t0x%x", e.window_id) : u"");
}

void resource_row(Rows& rows, const char* label, int rsc, const BlockContext& c) {
  std::u16string file = rsc >= 0 && c.rsc_file ? c.rsc_file(rsc) : u"";
  rows.add(fmt(label, rsc), file);
}

}  // namespace

std::u16string entry_text(const task_entry& entry, int unit_offset) {
  std::u16string out;
  for (int i = unit_offset; i < unit_offset + kNameUnits && i < 128 && entry.name[i]; ++i)
    out += entry.name[i];
  return out;
}

std::vector<std::u16string> build_block(const Qe_event& e, int task, bool all_fields,
                                        const BlockContext& c) {
  char name[kEventNameSize];
  uint32_t mask = c.name(e, e.rsc, e.tree, e.object, name);
  if (all_fields) mask = kAllFields;
  Rows rows;
  head_rows(rows, e, task, mask, name, c);
  if (mask & kFieldRsc) resource_row(rows, "rsc:\t%d", e.rsc, c);
  if (mask & kFieldTree) rows.add(fmt("tree:\t%d", e.tree));
  if (mask & kFieldObject) {
    std::u16string tail = e.object == -75 ? u"(QE_FIRSTOBJECT)"
                                          : object_name(c, e, e.rsc, e.tree, e.object);
    rows.add(fmt("object:\t%d", e.object), tail);
    if (e.object == -59) mask = all_fields ? kAllFields : 0x101;
  }
  if (mask & kFieldCursor) {
    rows.add(fmt("cursor_x1:\t%d", e.cursor_x1));
    rows.add(fmt("cursor_y1:\t%d", e.cursor_y1));
    rows.add(fmt("cursor_x2:\t%d", e.cursor_x2));
    rows.add(fmt("cursor_y2:\t%d", e.cursor_y2));
  }
  if (mask & kFieldButton) {
    qe_wchar key[kKeyNameSize];
    key_code_name(e.button, key);
    rows.add(fmt("button:\t0x%x", e.button), key);
  }
  if (mask & kFieldDestId)
    rows.add(fmt("dest_id:\t%d", e.dest_id), e.dest_id != -1 ? task_of_pid(c, e.dest_id) : u"");
  if (mask & kFieldDestRsc) resource_row(rows, "dest_rsc:\t%d", e.dest_rsc, c);
  if (mask & kFieldDestTree) rows.add(fmt("dest_tree:\t%d", e.dest_tree));
  if (mask & kFieldDestName)
    rows.add(fmt("dest_name:\t%d", e.dest_name),
             e.dest_name != -1 ? object_name(c, e, e.dest_rsc, e.dest_tree, e.dest_name) : u"");
  if (mask & kFieldDestPos) rows.add(fmt("dest_pos:\t%d", e.dest_pos));
  if (mask & kFieldSourcePos) rows.add(fmt("source_pos:\t%d", e.source_pos));
  if (mask & kFieldDoubleclick) rows.add(fmt("doubleclick:\t%d", e.doubleclick));
  if (mask & kFieldMode) rows.add(fmt("mode:\t%d", e.mode));
  if (mask & kFieldMouse) {
    rows.add(fmt("mouse_x:\t%d", e.mouse_x));
    rows.add(fmt("mouse_y:\t%d", e.mouse_y));
    rows.add(fmt("flags:\t0x%x", int(e.flags)), flag_names(e.flags));
  }
  rows.add(u"");
  return rows.take();
}

}  // namespace qe
