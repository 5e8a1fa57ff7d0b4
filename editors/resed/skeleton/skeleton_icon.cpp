// The task icon of a C skeleton: an icon or vector object of the edited
// resource, chosen in the pool dialog.
#include <string>

#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/skeleton/skeleton.h"
#include "editors/shared/pools/pool_dialog.h"
#include "editors/shared/pools/pool_files.h"
#include "editors/shared/pools/pool_tables.h"
#include "library/Sarvint9.h"

namespace qe::resed {
namespace {

constexpr int kPicturesKind = 32;  // icons and vector objects
constexpr int kWizardTree = 20, kWizardIcon = 244;
constexpr int kSymbolPool = -1;

std::string entry_name(int pool, int number) {
  if (pool == kSymbolPool) {
    const int index = number & 0xFF;
    return index < 37 ? pools::kSymbolNames[index] : std::string();
  }
  for (const pools::PoolEntry& e : pools::pool_table(pool))
    if (e.number == number) return e.name;
  return {};
}

}  // namespace

int task_icon_choose(std::string* pool_name, std::string* icon_name, int* icon_number, int* pool) {
  Designer& d = designer();
  if (d.edited_rsc < 0) return -1;
  pools::PoolContext& pc = pools::pool_context();
  pc.resource = d.edited_rsc;
  pc.forms = d.form_rsc;
  pc.designer = true;
  pc.wait = resed_next_event;
  // Entries made or deleted on the way are changes of the resource.
  pc.changed = [] {
    designer().rsc_modified = true;
    designer().tree_list_stale = true;
  };
  int chosen_pool = -1;
  const int number = pools::pool_dialog(kPicturesKind, pools::kSelectMode, -1, -1, &chosen_pool);
  pc.changed = nullptr;
  if (number == -1) {
    if (icon_number && pools::pool_table(QE_ICON_POOL).empty()) *icon_number = -1;
    return -1;
  }
  // A built-in symbol is an icon of the icon pool's numbering.
  const int shown_pool = chosen_pool == kSymbolPool ? QE_ICON_POOL : chosen_pool;
  if (pool_name) *pool_name = shown_pool == QE_ICON_POOL ? "QE_ICON_POOL" : "QE_VECTOR_OBJECT_POOL";
  if (icon_name) *icon_name = entry_name(chosen_pool, number);
  if (icon_number) *icon_number = number & 0xFFFF;
  if (pool) *pool = shown_pool;
  CurrentRsc form(d.form_rsc);
  qe_set_icon_fromA(kWizardTree, kWizardIcon, chosen_pool == kSymbolPool ? -1 : d.edited_rsc, shown_pool, number,
                    nullptr);
  return 1;
}

}  // namespace qe::resed
