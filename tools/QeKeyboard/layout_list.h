// The known keyboard layouts: a fixed catalogue of names with their icons and
// display texts, and the list of those present in a configuration directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qe {

struct CatalogueRow {
  const char* name;  // file name without ".kbd"
  int icon;
  int text;  // resource text of the display name
};

const std::vector<CatalogueRow>& layout_catalogue();
// Used when a directory holds no layout at all.
const CatalogueRow& fallback_layout_row();

struct LayoutEntry {
  int icon = 0;
  int text = 0;
  int menu_object = -1;
  std::u16string display_name;
  std::string path;
};

// Entries for the catalogue rows whose files are among `files`, in catalogue
// order; with no files the fallback row alone (its path without directory).
std::vector<LayoutEntry> list_layouts(const std::string& dir, const std::vector<std::string>& files);

// Orders by display name; a name that starts with an inline icon (unit 4,
// eight units long) is compared from its ninth unit.
bool display_name_less(const LayoutEntry& a, const LayoutEntry& b);
void sort_layouts(std::vector<LayoutEntry>& entries);

// The entry whose path holds the file's last component (".kbd" added when
// missing); null when none does.
const LayoutEntry* entry_for_file(const std::vector<LayoutEntry>& entries, std::string_view file);

}  // namespace qe
