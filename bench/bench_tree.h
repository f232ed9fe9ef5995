#pragma once

#include <string>

// Builds, once, the deterministic tree the benchmarks walk: 5,000 files in
// 50 folders per top folder, 200,000 files in 2,000 folders by default
// (sizes 0 to 5 KB with 10% empty, set without writing data; mixed
// extensions; random times before 2026), with three chains of folders 60
// deep. A tree already built at `root` is reused. Returns the number of
// files.
long EnsureBenchTree(const std::string& root, int topFolders = 40);
