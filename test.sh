#!/usr/bin/env bash
# Builds everything and runs every test. Installs missing packages first.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
qe_install_packages
qe_configure build "${QE_BUILD_TYPE:-RelWithDebInfo}"
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 300
