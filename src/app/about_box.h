#pragma once

#include <QDialog>
#include <QTimer>

// The about box: product, version, the three functions and the maker's
// page, closing itself 5 seconds after it opens.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Timer 3: closes the box as OK does.
    void OnTimer();
    // A click on the maker's address: opens the page, the box stays.
    void OnLinkClicked();
    bool IsClosing() const { return !m_timer.isActive(); }
    int Remaining() const { return m_timer.remainingTime(); }

private:
    QTimer m_timer;
};
