#pragma once
// The windows the gui node owns or lists, seen from the client core, and the
// factory through which the program makes them. The core includes no widget
// header: the program installs a factory (SetAppcGuiFactory) before it
// builds the tree, and the gui node asks it for the main dialog in Init and
// for the video window of each further monitor in CreateMonitors. Without a
// factory (tools, tests that need no window) nothing is made: there is no
// main dialog, RunMainDialog returns at once and further monitors stay
// without a window.
//
// Everything here is made, run and destroyed on the GUI thread.

#include "platform/base/Types.h"

#include <memory>

class CAppc;
class CAppcCore;
class CDisplaySurface;
class CSpotMonitor;

// A window the gui node keeps in its per-monitor window list.
class IAppcGuiWindow {
public:
    virtual ~IAppcGuiWindow() = default;
    // The window's message handle (the sound devices are opened for it);
    // null while the window does not exist.
    virtual HWND GetSafeHwnd() { return nullptr; }
};

// The main dialog. The gui node makes the object in Init and deletes it in
// Uninit; its window exists only while DoModal runs.
class IMainDialog : public IAppcGuiWindow {
public:
    // Creates the window and runs it modally: the program's main loop.
    // Returns when the dialog has closed; the gui node ignores the result.
    virtual INT_PTR DoModal() = 0;
};

// The video window of a further monitor. It lives and dies with its own
// window: the gui node only reads its surface and spot-monitor sequence and
// neither closes nor deletes it.
class IMonitorWindow : public IAppcGuiWindow {
public:
    virtual CDisplaySurface* GetSurface() = 0;
    virtual CSpotMonitor* GetSpotMonitor() = 0;
};

class IAppcGuiFactory {
public:
    virtual ~IAppcGuiFactory() = default;
    // The main dialog of the tree's root; null makes none.
    virtual std::unique_ptr<IMainDialog> CreateMainDialog(CAppc* root)
    {
        (void)root;
        return nullptr;
    }
    // The video window of monitor (1 and up, in the order the system
    // enumerates them); null leaves the monitor without a window.
    virtual IMonitorWindow* CreateMonitorWindow(CAppcCore* core, int monitor, IMainDialog* mainDialog)
    {
        (void)core;
        (void)monitor;
        (void)mainDialog;
        return nullptr;
    }
    // The dialog becomes the application's main window just before its
    // modal loop; null is handed over before the dialog object is deleted.
    virtual void SetMainWindow(IMainDialog* dialog) { (void)dialog; }
};

// Installed by the program before the tree is built; a gui node keeps the
// factory that was installed when it was constructed. Null restores the
// default, which makes nothing. Any thread.
void SetAppcGuiFactory(std::shared_ptr<IAppcGuiFactory> factory);
// The installed factory, or the default; never null.
std::shared_ptr<IAppcGuiFactory> GetAppcGuiFactory();
