/*
 * Shows the about dialog built from its template, with a clickable maker link and an OK button. A
 * single-shot 5-second timer started in the constructor closes the box through CloseByTimer unless
 * OK closes it first.
 */
#include "app/about_box.h"

#include "app/stored_constants.h"
#include "resources/resource_ids.h"
#include "ui/clickable_label.h"
#include "ui/dialog_builder.h"
#include "ui/interaction.h"

#include <QPushButton>

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    // Title, system menu and close button only: no minimize, maximize or help button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const DialogBuilder builder(res::FindTemplate(res::IDD_ABOUT));
    builder.Build(this);
    // The template's size is fixed, so the user cannot resize the box.
    setFixedSize(builder.DialogSize());
    auto* link = FindControlAs<ClickableLabel>(this, res::IDC_MAKER_LINK);
    link->setCursor(Qt::PointingHandCursor); // a hand over the address, an arrow elsewhere
    link->setStyleSheet("color: #0000ff;");
    connect(link, &ClickableLabel::clicked, this, &AboutBox::OnLinkClicked);
    connect(FindControlAs<QPushButton>(this, res::IDC_OK), &QPushButton::clicked, this, &QDialog::accept);
    // Single-shot, so it fires once; IsClosing reports true from the moment it stops or fires.
    m_timer.setSingleShot(true);
    m_timer.setInterval(5000);
    connect(&m_timer, &QTimer::timeout, this, &AboutBox::CloseByTimer);
    m_timer.start();
}

void AboutBox::CloseByTimer()
{
    // Stopping also covers a direct call before the timeout, keeping IsClosing consistent.
    m_timer.stop();
    accept();
}

void AboutBox::OnLinkClicked()
{
    // The timer keeps running, so the box still closes itself after its 5 seconds.
    ui::Ui().Open(Unscrambled(StoredConstant::HomeUrl));
}
