/*
 * Numeric ids that tie together dialog templates, controls, context menus, menu commands and
 * pictures. Other code finds controls, menus and pictures by these values. They are grouped by
 * where they are used, and several groups interleave within the same numeric ranges. FindMenu
 * returns the first template whose id matches, so the menu ids must differ from one another.
 */
#pragma once

// Numeric ids of the dialog templates, controls, pictures and strings.
namespace res {

// A negative value, which none of the ids below takes.
constexpr int kNoId = -1;

// Dialog templates
constexpr int IDD_ABOUT = 100;
constexpr int IDD_MAIN = 102;
constexpr int IDD_SIZE_TIME_PAGE = 129;
constexpr int IDD_PERMISSION_PAGE = 130;
constexpr int IDD_MONITOR_PAGE = 131;
constexpr int IDD_SPLASH = 145;

// Splash and about box controls
constexpr int IDC_OK = 1;
constexpr int IDC_MAKER_LINK = 1051;
constexpr int IDC_SPLASH_STATUS = 1057;
constexpr int IDC_SPLASH_VERSION = 1058;

// Main window controls
constexpr int IDC_BANNER = 1003;
constexpr int IDC_TAB = 1004;
constexpr int IDC_NEWS = 1049;
constexpr int IDC_ABOUT_LINK = 1052;

// Controls the pages share
constexpr int IDC_BROWSE = 1006;
constexpr int IDC_START = 1012;
constexpr int IDC_STOP = 1014;
constexpr int IDC_PATH = 1025;
constexpr int IDC_STATUS = 1036;

// Size/time page controls
constexpr int IDC_NORMAL_LIST = 1000;
constexpr int IDC_SIZE_MIN = 1017;
constexpr int IDC_SIZE_MAX = 1018;
constexpr int IDC_TIME_TO = 1019;
constexpr int IDC_TIME_FROM = 1020;
constexpr int IDC_FORMAT_SAMPLE = 1037;
constexpr int IDC_TIME_CREATED = 1038;
constexpr int IDC_TIME_MODIFIED = 1039;
constexpr int IDC_TIME_ACCESSED = 1040;
constexpr int IDC_NO_SIZE_LIMIT = 1041;
constexpr int IDC_NO_TIME_LIMIT = 1042;
constexpr int IDC_FILTER_PRESETS = 1047;
constexpr int IDC_FILTER = 1054;
constexpr int IDC_HELP = 1055;

// Permission page controls
constexpr int IDC_CACLS_LIST = 1002;
constexpr int IDC_ACCOUNT = 1031;
constexpr int IDC_ACCOUNT_PRESETS = 1045;
constexpr int IDC_ACCESS_KIND = 1059;

// Monitor page controls
constexpr int IDC_MONITOR_LIST = 1001;
constexpr int IDC_WATCH_ADD = 1007;
constexpr int IDC_WATCH_MODIFY = 1008;
constexpr int IDC_WATCH_DELETE = 1009;
constexpr int IDC_WATCH_RENAME = 1010;
constexpr int IDC_WATCH_OTHER = 1011;
constexpr int IDC_LOG = 1013;
constexpr int IDC_AUTO_CLEAR = 1043;

// Context menus and their commands
constexpr int IDR_MENU_CACLS = 132;
constexpr int IDR_MENU_CHANGE = 133;
constexpr int IDR_MENU_NORMAL = 134;

// Command ids for the size/time page's menu. The three pages use distinct values even for the same
// command, so a command id on its own tells which page's menu sent it.
constexpr int ID_NORMAL_OPEN = 32792;
constexpr int ID_NORMAL_DETAILS = 32804;
constexpr int ID_NORMAL_DELETE_CURRENT = 32805;
constexpr int ID_NORMAL_DELETE_CHECKED = 32793;
constexpr int ID_NORMAL_CHECK_ALL = 32785;
constexpr int ID_NORMAL_INVERT = 32786;
constexpr int ID_NORMAL_CLEAR = 32788;
constexpr int ID_NORMAL_EXPORT = 32789;
constexpr int ID_NORMAL_ABOUT = 32791;

constexpr int ID_CACLS_OPEN = 32799;
constexpr int ID_CACLS_DETAILS = 32800;
constexpr int ID_CACLS_CHECK_ALL = 32771;
constexpr int ID_CACLS_INVERT = 32772;
constexpr int ID_CACLS_CLEAR = 32774;
constexpr int ID_CACLS_EXPORT = 32775;
constexpr int ID_CACLS_ABOUT = 32777;

constexpr int ID_CHANGE_OPEN = 32795;
constexpr int ID_CHANGE_DETAILS = 32797;
constexpr int ID_CHANGE_CHECK_ALL = 32778;
constexpr int ID_CHANGE_INVERT = 32779;
constexpr int ID_CHANGE_CLEAR = 32781;
constexpr int ID_CHANGE_EXPORT = 32782;
constexpr int ID_CHANGE_ABOUT = 32784;

// Pictures
constexpr int IDI_ABOUT = 128;
// Picture ids are looked up by LoadBitmap and LoadIcon, which return a null picture for any id
// they do not handle.
constexpr int IDB_BANNER = 137;
constexpr int IDI_MAIN = 139;
constexpr int IDB_SPLASH = 149;

} // namespace res
