#pragma once

#include "ui/interaction.h"

#include <string>

namespace ui {

// The real interaction: Qt's modal dialogs, xdg-open, the file manager over
// D-Bus, the system clock.
class DesktopInteraction : public Interaction {
public:
    BoxAnswer ShowMessage(QWidget* owner, const std::string& text, const std::string& title, BoxIcon icon,
                          BoxButtons buttons) override;
    void ShowMessageLater(QWidget* owner, const std::string& text, const std::string& title, BoxIcon icon,
                          BoxButtons buttons, std::function<void(BoxAnswer)> answered) override;
    std::optional<std::string> AskSavePath(QWidget* owner, const std::string& filters) override;
    std::optional<std::string> PickFolder(QWidget* owner, const std::string& title,
                                          const std::string& initial) override;
    int Open(const std::string& target) override;
    bool Reveal(const std::string& file) override;
    int64_t Now() override;
    void Sleep(int milliseconds) override;
};

// "文本 (*.txt)|*.txt|所有文件(*.*)|*.*|" as Qt wants it:
// "文本 (*.txt);;所有文件(*.*)". A description that names no pattern gets
// its pattern appended.
std::string QtFileFilter(const std::string& filters);


} // namespace ui
