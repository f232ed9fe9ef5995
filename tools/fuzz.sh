#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time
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
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc)
clang++-14 "${flags[@]}" tests/fuzz/time_text.cpp src/common/time_parse.cpp -o "$out/fuzz_time_text"
clang++-14 "${flags[@]}" tests/fuzz/documents.cpp src/app/update_notice.cpp src/app/words_proc.cpp \
  src/common/display_text.cpp src/platform/text_encoding.cpp -o "$out/fuzz_documents"

for target in fuzz_time_text fuzz_documents; do
  mkdir -p "$out/corpus-$target"
  echo "+ $target for ${seconds}s"
  (cd "$out" && "./$target" -max_total_time="$seconds" -print_final_stats=1 "corpus-$target" 2>&1 | tail -n 12)
done
