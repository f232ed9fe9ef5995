#pragma once

// Numeric ids of the dialog templates, controls, pictures and strings.
namespace res {

constexpr int kNoId = -1;

// Dialog templates
constexpr int IDD_MAIN = 102;
constexpr int IDD_SIZE_TIME_PAGE = 129;
constexpr int IDD_PERMISSION_PAGE = 130;
constexpr int IDD_MONITOR_PAGE = 131;

// Main window controls
constexpr int IDC_BANNER = 1003;
constexpr int IDC_TAB = 1004;
constexpr int IDC_NEWS = 1049;
constexpr int IDC_ABOUT_LINK = 1052;

// Pictures
constexpr int IDI_ABOUT = 128;
constexpr int IDB_BANNER = 137;
constexpr int IDI_MAIN = 139;

// Strings
constexpr int IDS_ABOUTBOX = 101;

} // namespace res
