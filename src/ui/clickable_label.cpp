/*
 * Gives ClickableLabel its clicks from both mouse and keyboard, and its face for assistive
 * technology. An accessibility factory is installed by the first label constructed. It wraps each
 * ClickableLabel in a link interface whose press action emits the same clicked signal as a click.
 */
#include "ui/clickable_label.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// A clickable text as assistive technology sees it: a link named by its
// text, which the press action follows.
class ClickableLabelAccessible : public QAccessibleWidget {
public:
    explicit ClickableLabelAccessible(ClickableLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override
    {
        // The accessible name is always the label's current text, so it follows setText.
        if (kind == QAccessible::Name)
            return static_cast<ClickableLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            emit static_cast<ClickableLabel*>(widget())->clicked();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object)
{
    // Any other class gets nullptr, which leaves it to other factories and Qt's defaults.
    if (className == QLatin1String("ClickableLabel") && object && object->isWidgetType())
        return new ClickableLabelAccessible(static_cast<ClickableLabel*>(object));
    return nullptr;
}

} // namespace

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // The static's initializer runs once per process, so the factory is installed on the first
    // construction only.
    static const bool registered = (QAccessible::installFactory(MakeAccessible), true);
    Q_UNUSED(registered);
    // Strong focus lets Tab and clicks give the label focus, which keyPressEvent needs.
    setFocusPolicy(Qt::StrongFocus);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release inside the label counts, so pressing and then dragging off it cancels
    // the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // These keys are accepted and not passed on to QLabel, so they act only as a click.
        emit clicked();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void ShowLabelText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleName(text);
}
