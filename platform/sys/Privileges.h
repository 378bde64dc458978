#pragma once
// Whether the calling user may change machine-wide settings: the stand-in of
// the shell's administrator test: here, the superuser.
//
// Any thread.

#include "platform/base/Types.h"

BOOL IsUserAnAdmin();

// Tests and tools: -1 follows the real test, 0 and 1 force the answer.
void SetUserAnAdminOverride(int value);
