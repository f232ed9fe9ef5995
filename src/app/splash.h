#pragma once

#include <QDialog>
#include <QTimer>

// The start-up splash: a picture with the version and a status line that
// counts up, closing itself after about 1.2 seconds.
class Splash : public QDialog {
    Q_OBJECT
public:
    Splash();

    // The three status steps, then the splash closes.
    void NextStep();

    // Keys and clicks neither close the splash earlier nor delay it:
    // Escape does nothing.
    void reject() override {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Step(const char* text, int pauseMs);

    QTimer m_timer;
};

// Handles every event waiting for this thread; true when none is left.
bool ProcessWaitingEvents();
