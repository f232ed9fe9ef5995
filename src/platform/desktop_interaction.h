#pragma once

#include "platform/interaction.h"

#include <string>
#include <vector>

namespace platform {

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

// Starts a program with these arguments, passed as they are (never through
// a shell), and does not wait for it. 0, or the error that kept it from
// starting.
int StartDetached(const std::vector<std::string>& argv);

} // namespace platform
