/*
 * Drives a ResultPage from tests the way a user would: it looks up controls by id, fills line
 * edits, clicks buttons, reads text back and selects rows in the page's view. Everything runs on
 * the calling thread. WaitIdle and Pump spin the Qt event loop in 5 ms steps so that queued work
 * can reach the page before the test checks it. WaitIdle belongs after an action that makes the
 * page busy, and it fails the test if the page is still busy after 20 seconds.
 */
#pragma once

#include "ui/dialog_builder.h"
#include "ui/result_page.h"
#include "ui/result_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

// Types into a page's controls and presses its buttons, as a user would.
class PageDriver {
public:
    explicit PageDriver(ResultPage& page) : m_page(page) {}

    void Type(int id, const std::string& text)
    {
        auto* edit = FindControlAs<QLineEdit>(&m_page, id);
        // ASSERT_NE in a void helper returns only from this helper, so a missing control fails the
        // test while the calling test body keeps running.
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromUtf8(text.c_str()));
    }
    std::string Text(int id) const
    {
        QWidget* control = FindControl(&m_page, id);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            return edit->text().toStdString();
        if (auto* label = qobject_cast<QLabel*>(control))
            return label->text().toStdString();
        // A control that is neither a line edit nor a label reads as an empty string rather than
        // failing.
        return {};
    }
    void Click(int id)
    {
        auto* button = FindControlAs<QAbstractButton>(&m_page, id);
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    bool Enabled(int id) const { return FindControl(&m_page, id)->isEnabled(); }
    // Lets the page's timers run until its worker and whatever it does off
    // this thread have finished.
    void WaitIdle()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_page.IsBusy() && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(m_page.IsBusy());
    }
    void Pump(int milliseconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void Select(std::initializer_list<int> rows)
    {
        auto* selection = m_page.View()->selectionModel();
        // Clearing first makes the listed rows the whole selection, and the Rows flag widens each
        // column-0 index to its full row.
        selection->clearSelection();
        for (int row : rows)
            selection->select(m_page.Model().index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private:
    ResultPage& m_page;
};
