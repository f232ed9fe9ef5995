/*
 * Holds the three context menus as a static table and looks one up by id. Each template has a menu
 * id, a popup name and its items in display order. A separator is an item with id 0 and empty
 * text. FindMenu scans the table in order and returns a reference into it, which stays valid for
 * the program's life. An id not in the table throws std::out_of_range instead of giving an empty
 * menu.
 */
#include "resources/menus.h"

#include "resources/resource_ids.h"

#include <stdexcept>

namespace res {
namespace {

const MenuItem kSeparator {0, ""};

const MenuTemplate kMenus[] = {
    {IDR_MENU_NORMAL, "normal",
     {{ID_NORMAL_OPEN, "打开文件夹(&O)"}, {ID_NORMAL_DETAILS, "查看明细(&S)"}, kSeparator,
      {ID_NORMAL_DELETE_CURRENT, "删除当前(&D)"}, {ID_NORMAL_DELETE_CHECKED, "删除选中"}, kSeparator,
      {ID_NORMAL_CHECK_ALL, "全选"}, {ID_NORMAL_INVERT, "反选"}, kSeparator,
      {ID_NORMAL_CLEAR, "清空列表(&C)"}, {ID_NORMAL_EXPORT, "导出列表"}, kSeparator,
      {ID_NORMAL_ABOUT, "关于我们(&A)"}}},
    {IDR_MENU_CACLS, "cacls",
     {{ID_CACLS_OPEN, "打开文件夹(&O)"}, {ID_CACLS_DETAILS, "查看明细(&S)"}, kSeparator,
      {ID_CACLS_CHECK_ALL, "全选"}, {ID_CACLS_INVERT, "反选"}, kSeparator,
      {ID_CACLS_CLEAR, "清空列表(&C)"}, {ID_CACLS_EXPORT, "导出列表"}, kSeparator,
      {ID_CACLS_ABOUT, "关于我们(&A)"}}},
    {IDR_MENU_CHANGE, "change",
     {{ID_CHANGE_OPEN, "打开文件夹(&O)"}, {ID_CHANGE_DETAILS, "查看明细(&S)"}, kSeparator,
      {ID_CHANGE_CHECK_ALL, "全选"}, {ID_CHANGE_INVERT, "反选"}, kSeparator,
      {ID_CHANGE_CLEAR, "清空列表(&C)"}, {ID_CHANGE_EXPORT, "导出列表"}, kSeparator,
      {ID_CHANGE_ABOUT, "关于我们(&A)"}}},
};

} // namespace

const MenuTemplate& FindMenu(int id)
{
    for (const MenuTemplate& menu : kMenus)
        if (menu.id == id)
            return menu;
    throw std::out_of_range("no menu with this id");
}

} // namespace res
