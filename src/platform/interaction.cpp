/*
 * Ui returns the interaction SetUi installed, when there is one, else a desktop interaction made
 * on first use.
 */
#include "platform/interaction.h"

#include "platform/desktop_interaction.h"

namespace platform {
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

} // namespace platform
