#pragma once

namespace res {

// The program's version and the maker's address; the caption of the main
// window joins them.
#define VSK_VERSION "2.4"
#define VSK_HOME_URL "http://www.vsklumivo.example/"

constexpr const char* kVersion = VSK_VERSION;
constexpr const char* kHomeUrl = VSK_HOME_URL;
constexpr const char* kMainCaption = "Veskor·Lumivo工具 V" VSK_VERSION " - " VSK_HOME_URL;
// Title of the program's message boxes.
constexpr const char* kAppName = "Veskor·Lumivo";

} // namespace res
