// The skeleton wizard's pages: which can be reached, and where Next and Back
// lead in each mode.
#include "editors/resed/skeleton/skeleton_wizard.h"

namespace qe::resed::skeleton {

namespace {
constexpr int kIconPage = 1, kEncodingPage = 2, kLastPage = kWizardPages - 1;
}  // namespace

bool WizardPages::reachable(int p) const {
  return p >= 0 && p < kWizardPages && (state[size_t(p)] & (kPageUnreachable | kPageLeftOut)) == 0;
}

int WizardPages::next_of(int p) const { return !main_program && p == 0 ? kEncodingPage : p + 1; }

int WizardPages::back_of(int p) const { return !main_program && p == kEncodingPage ? 0 : p - 1; }

bool WizardPages::next_usable() const { return page == kLastPage || reachable(next_of(page)); }

void WizardPages::enter(int p) {
  page = p;
  if (p + 1 < kWizardPages && (p != kIconPage || icon_chosen)) state[size_t(p + 1)] &= ~kPageUnreachable;
}

bool WizardPages::tab(int p) {
  if (!reachable(p)) return false;
  enter(p);
  return true;
}

void WizardPages::choose_main() {
  main_program = true;
  state[kIconPage] = 0;
  for (int p = kEncodingPage; p < kWizardPages; ++p) state[size_t(p)] = kPageUnreachable;
}

void WizardPages::choose_subroutine() {
  main_program = false;
  state[kIconPage] = kPageLeftOut;
  state[kEncodingPage] &= ~kPageUnreachable;
}

void WizardPages::icon_done() {
  icon_chosen = true;
  state[kEncodingPage] &= ~kPageUnreachable;
}

bool WizardPages::next() {
  if (page == kLastPage) return true;
  if (reachable(next_of(page))) enter(next_of(page));
  return false;
}

void WizardPages::back() {
  if (back_usable() && reachable(back_of(page))) enter(back_of(page));
}

}  // namespace qe::resed::skeleton
