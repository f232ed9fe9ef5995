#pragma once

#include <QWidget>

// A tool page of the main window's tabs, built from its dialog template.
// The main window creates, shows, hides, places and destroys it, and hands
// it the Enter key pressed inside it.
class ToolPage : public QWidget {
    Q_OBJECT
public:
    ToolPage() = default;

    // Builds the page's controls from template `templateId` as a hidden
    // child of `parent`, then lets the page set itself up.
    void Create(int templateId, QWidget* parent);
    // Enter was pressed with the focus on `focus`, inside this page.
    virtual void OnEnterKey(QWidget* focus);

protected:
    virtual void SetUp();
};
