#include "server/vector/edge_cells.h"

#include <algorithm>
#include <cstdlib>

namespace qe {

namespace {

struct CoverageTable {
  uint8_t e[256][4];
  CoverageTable() {
    for (int i = 0; i < 256; ++i) {
      int c;
      uint8_t vertical = 0, horizontal = 0;
      if (i == 128) {
        c = 255;
      } else if (i < 128) {
        c = i + 127, vertical = kPartnerLeft, horizontal = kPartnerAbove;
      } else {
        c = 383 - i, vertical = kPartnerRight, horizontal = kPartnerBelow;
      }
      if (c == 254) c = 253;
      if (c == 255) vertical = horizontal = 0;
      e[i][0] = uint8_t(c), e[i][1] = vertical, e[i][2] = horizontal, e[i][3] = 0;
    }
  }
};
const CoverageTable g_table;

// Direction of the previous edge, for joining consecutive edges at their common pixel.
int64_t g_prev_dx = 0, g_prev_dy = 0;

int64_t floor_div256(int64_t v) { return v >> 8; }

// The axis the edge steps along: major (columns of a mostly horizontal edge) and minor.
struct Axis {
  bool horizontal;
  uint8_t side_kinds() const { return horizontal ? kPartnerBelow | kPartnerAbove : kPartnerRight | kPartnerLeft; }
  int kind_byte() const { return horizontal ? 2 : 1; }
  edge_cell make(int64_t major_index, int64_t minor_pos, int weight, uint8_t mark) const {
    const uint8_t* entry = g_table.e[minor_pos & 255];
    const int64_t row = floor_div256(minor_pos);
    edge_cell c{};
    c.x = int32_t(horizontal ? major_index : row);
    c.y = int32_t(horizontal ? row : major_index);
    c.coverage = entry[0];
    c.kind = entry[kind_byte()];
    c.mark = mark;
    c.weight = uint8_t(std::clamp(weight, 0, 255));
    return c;
  }
  int32_t& major(edge_cell& c) const { return horizontal ? c.x : c.y; }
  int32_t& minor(edge_cell& c) const { return horizontal ? c.y : c.x; }
};

// The cell as seen from its partner pixel.
edge_cell partner_view(edge_cell c) {
  const uint8_t k = c.kind;
  c.coverage = uint8_t(255 - c.coverage);
  if (k == kPartnerBelow) c.y += 1, c.kind = kPartnerAbove;
  else if (k == kPartnerAbove) c.y -= 1, c.kind = kPartnerBelow;
  else if (k == kPartnerRight) c.x += 1, c.kind = kPartnerLeft;
  else if (k == kPartnerLeft) c.x -= 1, c.kind = kPartnerRight;
  return c;
}

bool merge_into(edge_cell& prev, const edge_cell& next) {
  const int64_t C = prev.coverage, E = prev.weight, B = next.coverage, D = next.weight;
  const int64_t F = C * E + B * D;
  const int64_t den = F + (255 - C) * E + (255 - B) * D;
  if (den > 0) prev.coverage = uint8_t(std::min<int64_t>(255, F * 255 / den));
  prev.weight = uint8_t(std::min<int64_t>(255, E + D));
  return true;
}

// Joins the first partial cell of an edge to the last cell of the previous one when both
// lie in the same column (row, for vertical edges).
bool join_previous(edge_cell* prev, const edge_cell& c, const Axis& ax) {
  if (!prev || !(prev->kind & ax.side_kinds())) return false;
  edge_cell p = *prev, n = c;
  if (ax.major(p) != ax.major(n)) return false;
  if (ax.minor(p) == ax.minor(n) && p.kind == n.kind) return merge_into(*prev, n);
  if (ax.minor(p) != ax.minor(n) && (n.kind & ax.side_kinds())) {
    edge_cell v = partner_view(n);
    if (ax.minor(p) == ax.minor(v) && p.kind == v.kind) return merge_into(*prev, v);
  }
  return false;
}

int64_t minor_at(int64_t n0, int64_t dn, int64_t len, int64_t offset) {
  if (dn == 0) return n0;
  return n0 + int64_t(static_cast<__int128>(dn) * offset / len);
}

}  // namespace

const uint8_t (&coverage_table)[256][4] = g_table.e;

int cell_at(int32_t x, int32_t y, int weight, int mark, edge_cell* out) {
  const uint8_t* entry = g_table.e[x & 255];
  out->x = (x >> 8) + entry[3];
  out->y = y >> 8;
  out->spare = 0;
  out->coverage = entry[0];
  out->kind = entry[1];
  out->mark = uint8_t(mark);
  out->weight = uint8_t(std::clamp(weight, 0, 255));
  return 1;
}

int trace_segment(const path_point* from, const path_point* to, edge_cell* cells, int32_t count) {
  const int64_t c = from->x, d = from->y, a = to->x, b = to->y;
  const int64_t dx = a - c, dy = b - d;
  if (dx == 0 && dy == 0) return 0;
  const Axis ax{std::llabs(dx) > std::llabs(dy)};
  const int64_t m0 = ax.horizontal ? c : d, n0 = ax.horizontal ? d : c, m1 = ax.horizontal ? a : b;
  const int64_t dm = ax.horizontal ? dx : dy, dn = ax.horizontal ? dy : dx;
  const int64_t pm = ax.horizontal ? g_prev_dx : g_prev_dy, pn = ax.horizontal ? g_prev_dy : g_prev_dx;
  const int t = dm > 0 ? 1 : -1;
  const int64_t len = std::llabs(dm);
  const uint8_t mark = from->subpath_flags;
  edge_cell* prev = count > 0 ? &cells[count - 1] : nullptr;
  int added = 0;
  auto push = [&](const edge_cell& cell) { cells[count + added++] = cell; };

  // First partial column (row).
  const int64_t frac = m0 & 255;
  int64_t boundary = m0;
  const bool partial = frac != 0;
  if (partial) {
    const int64_t p = std::min<int64_t>(len, t > 0 ? 255 - frac : frac);
    const int64_t col = floor_div256(m0);
    if (p > 0) {
      const edge_cell cell = ax.make(col, minor_at(n0, dn, len, p / 2), int(p), mark);
      if (!join_previous(prev, cell, ax)) push(cell);
    }
    boundary = t > 0 ? (col + 1) * 256 : col * 256;
  }
  const int64_t span = t > 0 ? m1 - boundary : boundary - m1;
  const int64_t whole = span > 0 ? span / 256 : 0, rest = span > 0 ? span % 256 : 0;
  const int64_t first = t > 0 ? floor_div256(boundary) : floor_div256(boundary) - 1;

  // A flat edge after a steep one: one extra cell in the corner, the run's first cell moved
  // to the side the previous edge came from.
  const uint8_t other_kinds = ax.horizontal ? (kPartnerRight | kPartnerLeft) : (kPartnerBelow | kPartnerAbove);
  const bool flat = dn == 0 || len > 10 * std::llabs(dn);
  const bool prev_steep = pm == 0 || std::llabs(pn) > 10 * std::llabs(pm);
  const bool corner = !partial && whole > 0 && prev && (prev->kind & other_kinds) &&
                      g_table.e[n0 & 255][ax.kind_byte()] != 0 && flat && prev_steep && (pm != 0 || pn != 0);

  for (int64_t k = 0; k < whole; ++k) {
    const int64_t col = first + t * k;
    const int64_t centre = col * 256 + 128;
    edge_cell cell = ax.make(col, minor_at(n0, dn, len, t > 0 ? centre - m0 : m0 - centre), 255, mark);
    if (k == 0 && corner) {
      edge_cell extra = cell;
      ax.major(extra) -= t;
      extra.kind = prev->kind & other_kinds;
      extra.mark = prev->mark;
      const uint8_t original_kind = cell.kind;
      const uint8_t toward_low = ax.horizontal ? kPartnerAbove : kPartnerLeft;
      const uint8_t toward_high = ax.horizontal ? kPartnerBelow : kPartnerRight;
      if ((cell.kind == toward_low && pn <= 0) || (cell.kind == toward_high && pn > 0)) {
        ax.minor(cell) += cell.kind == toward_low ? -1 : 1;
        cell.coverage = uint8_t(255 - cell.coverage);
        cell.kind &= uint8_t(~ax.side_kinds());
      }
      if (original_kind != 0) push(extra);
    }
    push(cell);
  }
  if (rest > 0) {
    const int64_t col = first + t * whole;
    const int64_t start = t > 0 ? boundary + whole * 256 - m0 : m0 - (boundary - whole * 256);
    push(ax.make(col, minor_at(n0, dn, len, start + rest / 2), int(rest), mark));
  }
  g_prev_dx = dx, g_prev_dy = dy;
  return added;
}

}  // namespace qe
