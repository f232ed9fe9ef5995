#pragma once

#include <QLabel>

// A static text that acts when clicked, such as a link: also reachable
// with the keyboard (it takes focus and acts on Enter and Space), and
// offered to screen readers as a link with a press action.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Shows `text` on a label whose text changes (a status line, a sample, a
// news line) and makes it the label's accessible name, so that screen
// readers hear it (the name-changed event).
void ShowLabelText(QLabel* label, const QString& text);
