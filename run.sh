#!/usr/bin/env bash
# Builds the system and runs its main job.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
qe_install_packages
qe_configure build "${QE_BUILD_TYPE:-RelWithDebInfo}"
cmake --build build -j"$(nproc)"
exec build/bin/qe_demo "$@"
