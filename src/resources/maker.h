#pragma once

#include "version.h"

namespace res {

// The main window's caption, followed by the maker's address.
constexpr const char* kMainCaption = "Veskor·Lumivo工具 V" VSK_VERSION " - ";
// The about item offered on the banner.
constexpr const char* kAboutItem = "关于 Veskor·Lumivo工具(&A)...";
// Title of the program's message boxes.
constexpr const char* kAppName = "Veskor·Lumivo";
// The maker's name line and address as the about box shows them.
constexpr const char* kMakerName = "Veskor·Lumivo 工作室 出品";
constexpr const char* kMakerAddress = "http://www.vsklumivo.example/";

} // namespace res
