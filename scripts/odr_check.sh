#!/usr/bin/env bash
# The one-definition check (cmake/odr_check.cmake): configures its own folder, builds the objects,
# links brumora_odr_check afresh (its report is the check) and fails on any clash it names
# (cmake/odr_verdict.cmake). Extra arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${ODR_DIR:-build-odr}
jobs=${ODR_JOBS:-$(nproc)}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O0 -DBRUMORA_ODR_CHECK=ON \
    -DBRUMORA_DEBUG_INFO=OFF "$@"
fi
rm -f "$dir/libbrumora_odr_check.so"
cmake --build "$dir" -j "$jobs" --target brumora_odr_check 2>&1 | tee "$dir/odr_check.log"
cmake -DLOG="$dir/odr_check.log" -P cmake/odr_verdict.cmake
echo "One definition per name: no clash found"
