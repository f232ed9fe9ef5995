#pragma once

#include "platform/interaction.h"

#include <optional>
#include <string>

class QWidget;

// Shows a box titled with the program's name. Without a named icon a box
// with OK gets the warning icon and one with Yes/No the question icon.
platform::BoxAnswer MessageBox(QWidget* owner, const std::string& text,
                               platform::BoxButtons buttons = platform::BoxButtons::Ok,
                               std::optional<platform::BoxIcon> icon = std::nullopt);
