#pragma once

#include <array>

namespace res {

// The file types offered beside the filter edits.
constexpr std::array<const char*, 13> kFileTypePresets = {"*.*",   "*.asp", "*.php", "*.aspx", "*.mdb",
                                                          "*.html", "*.htm", "*.exe", "*.dll",  "*.jpg",
                                                          "*.gif",  "*.txt", "其他"};

// The accounts offered beside the permission search's account edit.
constexpr std::array<const char*, 6> kAccountPresets = {"Everyone", "Guests", "Users",
                                                        "Administrators", "SYSTEM", "其他"};

} // namespace res
