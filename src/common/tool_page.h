#pragma once

#include <QWidget>

// A tool page of the main window's tabs, built from its dialog template.
// The main window only creates, shows, hides, places and destroys it.
class ToolPage : public QWidget {
    Q_OBJECT
public:
    ToolPage() = default;

    // Builds the page's controls from template `templateId` as a hidden
    // child of `parent`.
    void Create(int templateId, QWidget* parent);
};
