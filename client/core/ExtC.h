#pragma once
// The client's one extension point (the e-map implements it). The holder of
// the application tree makes the extension right after the tree and deletes
// it before; the main window starts it, shows its view, offers its commands
// and stops it; the holder passes the settings-set calls on; every control
// socket asks it for a data channel on its server slot (CreateChannel, on
// that socket's thread).
//
// Everything but CreateChannel runs on the GUI thread. Windows are handed
// over as QWidget pointers and may be null; the core only passes them on.

#include "client/net/ExtChannel.h"
#include "platform/base/Types.h"

#include <memory>
#include <string>

class QWidget;
class CSocketControl;

class CExtC {
public:
    CExtC() = default;
    virtual ~CExtC() = default;
    CExtC(const CExtC&) = delete;
    CExtC& operator=(const CExtC&) = delete;

    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void ShowView(QWidget* mainWindow) = 0;
    virtual void CloseView(QWidget* mainWindow) = 0;
    // An empty caption: the main window offers no such command.
    virtual void GetExtraCommandCaption(std::string& out) { out.clear(); }
    virtual void GetEditCommandCaption(std::string& out) { out.clear(); }
    virtual void GetViewCommandCaption(std::string& out) { out.clear(); }
    virtual void ExtraCommand(QWidget*) {}
    virtual void Edit(QWidget*) {}
    virtual void ToggleView(QWidget*) {}
    virtual void LoadSettingsSet(int set) = 0;
    virtual BOOL LoadDefaultSettings() = 0;
    virtual void SaveSettingsSet(int set) = 0;
    virtual BOOL SaveDefaultSettings() = 0;
    // The set's data go away (its address-book entry was removed).
    virtual void ForgetSettingsSet(int set) = 0;
    // Control socket thread: the channel of server slot connection.
    virtual std::unique_ptr<CExtIfSocket2> CreateChannel(int connection, CSocketControl* owner) = 0;
};
