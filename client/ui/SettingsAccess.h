#pragma once
// The settings guard: before a settings dialog opens, an operator must give
// the settings password when protection is on. The password prompts are
// hooks so that the program's password dialogs plug in at start-up (and a
// test's fakes in a test): without a prompt installed the guard refuses,
// it never opens protected settings unasked.
//
// GUI thread only.

#include "platform/base/Types.h"

#include <functional>
#include <string>

class CSystemSettings;
class QWidget;

struct SettingsPasswordPrompts {
    // Asks for the password until the operator gives the stored one (TRUE)
    // or cancels (FALSE).
    std::function<BOOL(const std::string& stored, QWidget* parent)> ask;
    // Asks for a new password; true with the password when confirmed.
    std::function<bool(std::string& password, QWidget* parent)> choose;
};

// Replaces the prompts (empty members: none).
void SetSettingsPasswordPrompts(SettingsPasswordPrompts prompts);

// TRUE at once for an empty stored password; else the prompt's answer
// (FALSE without a prompt).
BOOL AskSettingsPassword(const std::string& stored, QWidget* parent);
// false without a prompt.
bool ChooseSettingsPassword(std::string& password, QWidget* parent);

// TRUE when protection (ArchQuestion) is off, else AskSettingsPassword
// against the stored password (ArchFiles). Null settings: TRUE.
BOOL CheckSettingsAccess(CSystemSettings* settings, QWidget* parent = nullptr);
