#pragma once
// The settings password's stored form lives in the framework, where the
// event receiver's password shares it.
#include "framework/SettingsPassword.h"
