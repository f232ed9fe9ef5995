/*
 * Hands out the interaction in use: one installed through SetUi, or else a desktop one built on
 * first use.
 */
#include "ui/interaction.h"

#include "ui/desktop_interaction.h"

namespace ui {
namespace {

Interaction* g_replacement = nullptr;

} // namespace

Interaction& Ui()
{
    static DesktopInteraction desktop;
    return g_replacement ? *g_replacement : desktop;
}

void SetUi(Interaction* replacement)
{
    g_replacement = replacement;
}

} // namespace ui
