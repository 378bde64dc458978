/*
 * Keeps one process-wide pair of prompt hooks and answers access questions through it.
 * CheckSettingsAccess goes on to PromptSettingsPassword only with protection on, and that reaches
 * the ask hook only for a non-empty stored value.
 */
#include "client/ui/dialogs/settings/SettingsAccess.h"

#include "client/core/SystemSettings.h"

#include <utility>

namespace {

SettingsPasswordPrompts& Prompts()
{
    // Built on first use, so hooks may be installed even during static initialisation.
    static SettingsPasswordPrompts prompts;
    return prompts;
}

}  // namespace

void SetSettingsPasswordPrompts(SettingsPasswordPrompts prompts) { Prompts() = std::move(prompts); }

BOOL PromptSettingsPassword(const std::string& stored, QWidget* parent)
{
    if (stored.empty())
        return TRUE;
    const auto& ask = Prompts().ask;
    return ask ? ask(stored, parent) : FALSE;
}

bool PromptNewSettingsPassword(std::string& password, QWidget* parent)
{
    const auto& choose = Prompts().choose;
    return choose ? choose(password, parent) : false;
}

BOOL CheckSettingsAccess(CSystemSettings* settings, QWidget* parent)
{
    if (!settings || !settings->GetArchQuestion())
        return TRUE;
    return PromptSettingsPassword(settings->GetArchFiles(), parent);
}
