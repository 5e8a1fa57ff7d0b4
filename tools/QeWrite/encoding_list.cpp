#include "tools/QeWrite/encoding_list.h"

#include <unistd.h>

#include <algorithm>
#include <numeric>

#include "library/objects/choices.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "tools/QeWrite/encodings.h"

namespace qe::write {
namespace {

constexpr int kTextPool = -2;
constexpr int kFirstSorted = 3;
constexpr int kIconSize = 2, kDefaultColour = 255;

// The language resource's slot, -1 while it is not loaded.
int g_language = -1;

bool load_language(const std::string& install) {
  if (g_language >= 0) return true;
  const std::string path = install + "/RSC/QeLanguage.rsc";
  const int before = qe_rs_name();
  // A missing file is no error to report: the load's error box would wait for an answer.
  g_language = install.empty() || ::access(path.c_str(), R_OK) != 0 ? -1 : qe_rs_loadA(path.c_str());
  if (before >= 0) qe__rs_change(before);
  return g_language >= 0;
}

Text pool_text(int number, const qe_wchar* fallback) {
  std::vector<qe_wchar> buffer(size_t(std::max(qe_sizeof_data(), 4096)), 0);
  if (qe_get_textW(kTextPool, number, buffer.data(), -1) < 0 || !buffer[0]) return fallback;
  return buffer.data();
}

Text marker(int icon) {
  if (icon < 0) return Text(1, kNoIconMarker);
  qe_wchar inline_icon[16] = {};
  if (qe_make_text_iconW(inline_icon, kIconSize, kDefaultColour, icon) <= 0) return Text(1, kNoIconMarker);
  return inline_icon;
}

}  // namespace

bool build_encoding_list(const std::string& install, EncodingList& list) {
  if (!load_language(install)) return false;
  const int before = qe_rs_name();
  qe__rs_change(g_language);
  const auto& table = default_encodings();
  std::vector<Text> names(kEncodingCount), markers(kEncodingCount);
  for (int i = 0; i < kEncodingCount; ++i) {
    names[size_t(i)] = pool_text(table[size_t(i)].text_number, table[size_t(i)].display);
    markers[size_t(i)] = marker(table[size_t(i)].icon);
  }
  if (before >= 0) qe__rs_change(before);
  std::vector<int> order(kEncodingCount);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin() + kFirstSorted, order.end(),
                   [&](int a, int b) { return names[size_t(a)] < names[size_t(b)]; });
  list.texts.clear();
  list.positions = order;
  for (int p : order) list.texts.push_back(markers[size_t(p)] + u" " + names[size_t(p)]);
  return true;
}

void free_language_resource() {
  if (g_language < 0) return;
  const int current = qe_rs_name();
  qe_rs_free(g_language);
  if (current >= 0 && current != g_language) qe__rs_change(current);
  g_language = -1;
}

void show_encoding_list(const EncodingList& list, int current) {
  std::vector<const qe_wchar*> texts;
  for (const Text& t : list.texts) texts.push_back(t.c_str());
  std::vector<int32_t> values(list.positions.begin(), list.positions.end());
  qe_set_para_objW(kSettingsTree, kEncodingListObject, texts.data(), values.data(), int(texts.size()),
                   std::max(list_index(list, current), 0));
}

int list_index(const EncodingList& list, int position) {
  const auto at = std::find(list.positions.begin(), list.positions.end(), position);
  return at == list.positions.end() ? -1 : int(at - list.positions.begin());
}

int list_position(const EncodingList& list, int index) {
  return index >= 0 && size_t(index) < list.positions.size() ? list.positions[size_t(index)] : 0;
}

}  // namespace qe::write
