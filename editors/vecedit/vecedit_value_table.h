// The value-table dialog (the points of one figure per property, as text)
// and the point dialog that makes, changes or deletes one point.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/vecedit/vecedit_model.h"
#include "library/events/events.h"

namespace qe::vecedit {

constexpr int kValueTableTree = 21, kPointTree = 22;
constexpr int kNoPosition = 1234567890;  // the main window's position: no element there
constexpr uint32_t kChangePoint = 0x80000000u, kDeletePoint = 0x40000000u;

// The step a new point gets among the property's points (by step).
int32_t new_point_step(const std::vector<vector_element>& points, int32_t first, int32_t last);
// The page of the point dialog for a kind; -1 for none.
int point_page(int kind);
// Transparency shown in percent and read back.
int32_t percent_of_transparency(int32_t value);
int32_t transparency_of_percent(int32_t percent);

// The dialog while it is open, for one figure.
struct ValueTableDialog {
  // Selects the figure at (x, y); `found` false when there is none.
  ValueTableDialog(vecedit_state& state, int x, int y);
  ~ValueTableDialog();
  ValueTableDialog(const ValueTableDialog&) = delete;
  ValueTableDialog& operator=(const ValueTableDialog&) = delete;
  // One event: 0 while it goes on, else -3, -2 or -8.
  int handle(int event, const Qe_event& ev);
  // Closes it; Cancel and close put the list back. 1 when OK changed the list.
  int end(int how);
  void fill(int entry);
  // The property's points of the figure, by step.
  std::vector<vector_element> points() const;

  vecedit_state& s;
  bool found = false;
  int entry = 0;   // the chosen switch
  int kind = -1;   // its property kind
  int number = -1; // the animation chosen in 559, -1: none

 private:
  vector_element* saved = nullptr;
  int saved_count = 0, window = 0;
  bool ended = false;
};

// (state, x, y): 1 when the list changed or no element lies there.
int run_value_table_dialog(vecedit_state& state, int x, int y);
// point: -1 new, n | kChangePoint, n | kDeletePoint. 1 when a point was made,
// changed or deleted.
int run_point_dialog(vecedit_state& state, int number, int kind, int64_t point);

}  // namespace qe::vecedit
