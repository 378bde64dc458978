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
    // Asks for the password until the operator's entry matches the stored
    // value (TRUE) or he cancels (FALSE). stored is the value as the system
    // settings keep it (ArchFiles), which the prompt knows how to check.
    std::function<BOOL(const std::string& stored, QWidget* parent)> ask;
    // Asks for a new password; true when confirmed, with the value the
    // settings are to keep for it (the prompt decides its form, so a prompt
    // that keeps a salted record of the password, never the password in
    // clear, gives that record).
    std::function<bool(std::string& stored, QWidget* parent)> choose;
};

// Replaces the prompts (empty members: none).
void SetSettingsPasswordPrompts(SettingsPasswordPrompts prompts);

// TRUE at once for an empty stored password; else the prompt's answer
// (FALSE without a prompt).
BOOL PromptSettingsPassword(const std::string& stored, QWidget* parent);
// The choose prompt's answer; false without a prompt.
bool PromptNewSettingsPassword(std::string& stored, QWidget* parent);

// TRUE when protection (ArchQuestion) is off, else PromptSettingsPassword
// against the stored password (ArchFiles). Null settings: TRUE.
BOOL CheckSettingsAccess(CSystemSettings* settings, QWidget* parent = nullptr);
