/*
 * Builds a popup from a menu resource in template order: items with id 0 become separators, and
 * every other item becomes an action whose data is its id.
 */
#include "ui/context_menu.h"

#include "resources/menus.h"

std::unique_ptr<QMenu> MakeContextMenu(int menuId, QWidget* parent)
{
    const res::MenuTemplate& menu = res::FindMenu(menuId);
    auto popup = std::make_unique<QMenu>(QString::fromUtf8(menu.popupName), parent);
    for (const res::MenuItem& item : menu.items) {
        if (item.id == 0)
            popup->addSeparator();
        else
            popup->addAction(QString::fromUtf8(item.text))->setData(item.id);
    }
    return popup;
}
