// Language variants: every translated copy of the edited resource brought up
// to date from the master.
#pragma once

namespace qe::resed {

// The whole dialog (tree 31); the HMI model is set aside while it runs.
int language_variants_dialog();

}  // namespace qe::resed
