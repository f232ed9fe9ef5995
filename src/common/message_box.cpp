/*
 * Chooses the box's icon, preferring an explicit one, then hands the text, the program's name as
 * title, the icon and the buttons to the platform layer and returns its answer.
 */
#include "common/message_box.h"

#include "resources/maker.h"

platform::BoxAnswer MessageBox(QWidget* owner, const std::string& text, platform::BoxButtons buttons,
                               std::optional<platform::BoxIcon> icon)
{
    const platform::BoxIcon shown = icon ? *icon
        : buttons == platform::BoxButtons::Ok ? platform::BoxIcon::Warning
                                              : platform::BoxIcon::Question;
    return platform::Ui().ShowMessage(owner, text, res::kAppName, shown, buttons);
}
