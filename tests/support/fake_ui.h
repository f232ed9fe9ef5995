#pragma once

#include "ui/interaction.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <deque>
#include <string>
#include <thread>
#include <vector>

// Stands in for the user and the desktop: answers from a script, records
// what the program asked, and keeps a clock the test sets. Installed for
// the life of the object.
class FakeUi : public ui::Interaction {
public:
    struct Message {
        std::string text, title;
        ui::BoxIcon icon;
        ui::BoxButtons buttons;
    };

    FakeUi() { ui::SetUi(this); }
    ~FakeUi() override { ui::SetUi(nullptr); }

    ui::BoxAnswer ShowMessage(QWidget*, const std::string& text, const std::string& title,
                                    ui::BoxIcon icon, ui::BoxButtons buttons) override
    {
        messages.push_back({text, title, icon, buttons});
        if (buttons == ui::BoxButtons::Ok)
            return ui::BoxAnswer::Ok;
        return answerYes ? ui::BoxAnswer::Yes : ui::BoxAnswer::No;
    }
    void ShowMessageLater(QWidget* owner, const std::string& text, const std::string& title, ui::BoxIcon icon,
                          ui::BoxButtons buttons, std::function<void(ui::BoxAnswer)> answered) override
    {
        answered(ShowMessage(owner, text, title, icon, buttons));
    }
    std::optional<std::string> AskSavePath(QWidget*, const std::string& filters) override
    {
        saveFilters.push_back(filters);
        if (whileAsking)
            whileAsking(); // what a real dialog's event loop lets happen meanwhile
        return savePath;
    }
    std::optional<std::string> PickFolder(QWidget*, const std::string& title, const std::string& initial) override
    {
        pickerTitles.push_back(title);
        pickerInitial.push_back(initial);
        return pickedFolder;
    }
    int Open(const std::string& target) override
    {
        opened.push_back(target);
        return openError;
    }
    bool Reveal(const std::string& file) override
    {
        revealed.push_back(file);
        return true;
    }
    int64_t Now() override
    {
        if (const int cost = nowCostMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(cost));
        return now;
    }
    void Sleep(int milliseconds) override { sleeps.push_back(milliseconds); }

    // Sets the clock to a local date and time of the current time zone.
    void SetLocalNow(int year, int month, int day, int hour, int minute, int second)
    {
        std::tm tm = CalendarTime(year, month, day, hour, minute, second);
        now = std::mktime(&tm);
    }

    std::vector<Message> messages;
    bool answerYes = true;
    std::optional<std::string> savePath;
    std::function<void()> whileAsking;
    std::vector<std::string> saveFilters;
    std::optional<std::string> pickedFolder;
    std::vector<std::string> pickerTitles, pickerInitial;
    std::vector<std::string> opened, revealed;
    std::atomic<int64_t> now {0}; // read by workers too
    std::atomic<int> nowCostMs {0}; // how long reading the clock takes, for a slow reader
    int openError = 0;
    std::vector<int> sleeps;
};

// Sets the process time zone for the life of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old, m_hadOld = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_hadOld = false;
};
