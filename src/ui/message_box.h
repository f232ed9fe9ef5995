#pragma once

#include "ui/interaction.h"

#include <optional>
#include <string>

class QWidget;

// Shows a box titled with the program's name. Without a named icon a box
// with OK gets the warning icon and one with Yes/No the question icon.
ui::BoxAnswer MessageBox(QWidget* owner, const std::string& text,
                               ui::BoxButtons buttons = ui::BoxButtons::Ok,
                               std::optional<ui::BoxIcon> icon = std::nullopt);
