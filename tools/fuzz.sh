#!/usr/bin/env bash
# Builds the libFuzzer targets (CMake, VSK_FUZZ) with clang and runs each for a fixed time
# (seconds, default 60). A crash fails the run and leaves its input in
# build-fuzz/; make it a regular test case.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

for p in clang-14 libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    apt-get -o DPkg::Lock::Timeout=600 update -q
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q clang-14 libclang-rt-14-dev
    break
  fi
done

out=build-fuzz
CXX=clang++-14 cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVSK_FUZZ=ON >/dev/null
cmake --build "$out" -j"$(nproc)" --target fuzz_time_text fuzz_documents fuzz_index_input

for target in fuzz_time_text fuzz_documents fuzz_index_input; do
  mkdir -p "$out/corpus-$target"
  echo "+ $target for ${seconds}s"
  (cd "$out" && "./$target" -max_total_time="$seconds" -print_final_stats=1 "corpus-$target" 2>&1 | tail -n 12)
done
