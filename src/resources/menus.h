/*
 * Declares the plain data a context menu is built from, and its lookup by id.
 */
#pragma once

#include <vector>

namespace res {

struct MenuItem {
    int id;           // 0: a separator
    const char* text;
};

struct MenuTemplate {
    int id;
    const char* popupName;
    std::vector<MenuItem> items;
};

const MenuTemplate& FindMenu(int id);

} // namespace res

