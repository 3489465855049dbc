#!/usr/bin/env bash
# Sets up, checks the formatting, then builds and runs the tests twice:
#   build/      the normal build (tools/setup.sh): every test but the fuzz runs
#   build-san/  clang with the address and undefined-behaviour sanitizers and warnings as
#               errors, fuzz targets included: every test but the integration ones
# Arguments go to both ctest runs (for example -R tst_edit).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh" "$top/tools/debian-packages-test.txt"
cd "$top"

tools/check-format.sh

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2 -LE fuzz "$@"

# Line tables are all the sanitizers' reports need, and much cheaper than full debug
# information.
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
    -DNIMU_SANITIZE=address,undefined -DNIMU_WERROR=ON -DNIMU_OFFICE=OFF
cmake --build build-san
ctest --test-dir build-san --output-on-failure -j2 -LE integration "$@"
