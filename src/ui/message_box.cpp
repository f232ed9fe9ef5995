/*
 * Shows a box titled with the program's name through Ui(), taking its icon from the buttons when
 * the caller names none.
 */
#include "ui/message_box.h"

#include "resources/maker.h"

ui::BoxAnswer MessageBox(QWidget* owner, const std::string& text, ui::BoxButtons buttons,
                               std::optional<ui::BoxIcon> icon)
{
    const ui::BoxIcon shown = icon ? *icon
        : buttons == ui::BoxButtons::Ok ? ui::BoxIcon::Warning
                                              : ui::BoxIcon::Question;
    return ui::Ui().ShowMessage(owner, text, res::kAppName, shown, buttons);
}
