#include "ui/tool_page.h"

#include "ui/dialog_builder.h"

// Builds the page from a dialog template as a hidden child sized to that template, then calls the
// overridable SetUp hook.
void ToolPage::Create(int templateId, QWidget* parent)
{
    setParent(parent);
    const DialogBuilder builder(res::FindTemplate(templateId));
    builder.Build(this);
    resize(builder.DialogSize());
    hide();
    SetUp();
}

void ToolPage::OnEnterKey(QWidget*)
{
}

void ToolPage::SetUp()
{
}
