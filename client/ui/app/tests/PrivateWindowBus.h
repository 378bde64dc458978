#pragma once
// The window bus of one test alone: the runtime folder where windows are
// published is a fresh one for the test's life, so a message posted to the
// main window's title reaches no window of another test running beside it.

#include "framework/tests/SettingsTestEnv.h"

#include <cstdlib>
#include <string>

class CPrivateWindowBus {
public:
    CPrivateWindowBus()
    {
        if (const char* previous = std::getenv("XDG_RUNTIME_DIR")) {
            m_previous = previous;
            m_hadPrevious = true;
        }
        setenv("XDG_RUNTIME_DIR", m_folder.Path().c_str(), 1);
    }
    ~CPrivateWindowBus()
    {
        if (m_hadPrevious)
            setenv("XDG_RUNTIME_DIR", m_previous.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    CPrivateWindowBus(const CPrivateWindowBus&) = delete;
    CPrivateWindowBus& operator=(const CPrivateWindowBus&) = delete;

private:
    CTempFolder m_folder;
    std::string m_previous;
    bool m_hadPrevious = false;
};
