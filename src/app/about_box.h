#pragma once

#include <QDialog>
#include <QTimer>

// The about box: product, version, the three functions and the maker's
// page, closing itself 5 seconds after it opens.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    // The box's timer ran out: closes the box as OK does.
    void CloseByTimer();
    // A click on the maker's address: opens the page, the box stays.
    void OnLinkClicked();
    bool IsClosing() const { return !m_timer.isActive(); }
    int Remaining() const { return m_timer.remainingTime(); }

private:
    QTimer m_timer;
};
