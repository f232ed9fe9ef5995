/*
 * Shows the start-up splash. The dialog is laid out from a resource template, and its picture is
 * painted under white labels with transparent backgrounds. A single-shot timer then starts a short
 * run of status steps that ends by accepting the dialog. The timer fires only once the dialog's
 * event loop runs. NextStep then blocks for each step's pause and repaints only the status label.
 */
#include "app/splash.h"

#include "resources/maker.h"
#include "resources/pictures.h"
#include "resources/resource_ids.h"
#include "ui/clickable_label.h"
#include "ui/dialog_builder.h"
#include "ui/interaction.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

bool ProcessWaitingEvents()
{
    QApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

Splash::Splash()
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    const DialogBuilder builder(res::FindTemplate(res::IDD_SPLASH));
    builder.Build(this);
    setFixedSize(builder.DialogSize());
    // White text straight on the picture.
    for (int id : {res::IDC_SPLASH_STATUS, res::IDC_SPLASH_VERSION}) {
        auto* label = FindControlAs<QLabel>(this, id);
        label->setStyleSheet("color: white; background: transparent;");
    }
    ShowLabelText(FindControlAs<QLabel>(this, res::IDC_SPLASH_VERSION), QString("Ver") + VSK_VERSION);
    m_timer.setSingleShot(true);
    // The steps start 80 ms after the dialog's loop is up. The timer fires once, and NextStep
    // stops it as well.
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, &Splash::NextStep);
    m_timer.start();
}

void Splash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, res::LoadBitmap(res::IDB_SPLASH, size()));
}

void Splash::Step(const char* text, int pauseMs)
{
    auto* status = FindControlAs<QLabel>(this, res::IDC_SPLASH_STATUS);
    ShowLabelText(status, QString::fromUtf8(text));
    // Repaints just the label's area at once, so the new text shows before the blocking sleep that
    // follows.
    repaint(status->geometry());
    ProcessWaitingEvents();
    ui::Ui().Sleep(pauseMs);
}

void Splash::NextStep()
{
    m_timer.stop();
    Step("启动中(20%)...", 100);
    Step("启动中(60%)...", 100);
    Step("启动中(99%)...", 900);
    accept();
}
