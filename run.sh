#!/usr/bin/env bash
# Builds the system and shows its demonstration panel: a window on X11 when an
# X server answers at DISPLAY, else a PNG picture of the panel on the display in
# memory, whose path qe_demo prints. Arguments go to qe_demo (-once, -hold, -picture=).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
qe_install_packages
qe_configure build "${QE_BUILD_TYPE:-RelWithDebInfo}"
cmake --build build -j"$(nproc)"
exec build/bin/qe_demo "$@"
