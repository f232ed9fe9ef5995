#pragma once

#include <QMenu>

#include <memory>

// The popup of menu resource `menuId`; each action carries its command id
// as its data.
std::unique_ptr<QMenu> MakeContextMenu(int menuId, QWidget* parent);
