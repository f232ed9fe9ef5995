#pragma once

#include "core/time_text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace ui {

enum class BoxIcon { Information, Warning, Question, Error };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// Everything that waits on the user or reaches outside the program: modal
// boxes and dialogs, the shell, and the clock. The program goes through
// `Ui()` for all of it; tests install their own to script answers and
// record what was asked, so no test ever waits on a real modal window.
class Interaction : public Clock {
public:
    virtual ~Interaction() = default;

    virtual BoxAnswer ShowMessage(QWidget* owner, const std::string& text, const std::string& title,
                                  BoxIcon icon, BoxButtons buttons) = 0;
    // Shows a box without waiting for it; `answered` runs on this thread
    // once the user answers (never, when `owner` goes first).
    virtual void ShowMessageLater(QWidget* owner, const std::string& text, const std::string& title, BoxIcon icon,
                                  BoxButtons buttons, std::function<void(BoxAnswer)> answered) = 0;
    // `filters` in the form "文本 (*.txt)|*.txt|所有文件(*.*)|*.*|". The
    // dialog itself asks nothing about replacing a file. nullopt: cancelled.
    virtual std::optional<std::string> AskSavePath(QWidget* owner, const std::string& filters) = 0;
    // `initial` may be empty. nullopt: cancelled.
    virtual std::optional<std::string> PickFolder(QWidget* owner, const std::string& title,
                                                  const std::string& initial) = 0;
    // Opens a folder or a web address with the desktop's handler; 0, or
    // the error that kept the handler from starting.
    virtual int Open(const std::string& target) = 0;
    // Asks the file manager to show `file` selected, or else opens its
    // folder; returns without waiting for the file manager.
    virtual bool Reveal(const std::string& file) = 0;
    // Waits, as the start-up splash does between its steps.
    virtual void Sleep(int milliseconds) = 0;
};

Interaction& Ui();
// Installs `replacement` (not owned); nullptr restores the real one.
void SetUi(Interaction* replacement);

} // namespace ui
