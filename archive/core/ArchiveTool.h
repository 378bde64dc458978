#pragma once
// What every window of the archive tool asks of the application: the module
// objects it works with, the archive type and wizard mode chosen at start,
// the current archive path, the report log, and the small services that
// show texts and ask questions through the GUI module. CZEMX_ARCHIVEApp is
// the one implementation; window tests may give their own.
//
// GUI thread only.

#include "archive/core/AppLog.h"
#include "archive/core/DriveList.h"
#include "framework/interfaces/ArchiveModule.h"

#include <string>

class QWidget;

class IArchiveTool {
public:
    virtual IArchiveFactory* GetArchiveFactory() = 0;
    virtual IUnknown* GetFrameAllocator() = 0;
    // 1 the server's archive, 2 the client's, 0 none.
    virtual int GetArchiveType() = 0;
    virtual int GetWizardMode() = 0;
    virtual CAppLog& GetLog() = 0;
    virtual const std::string& GetArchivePath() = 0;
    virtual void SetArchivePath(const std::string& path) = 0;
    virtual IDriveList& GetDrives() = 0;
    virtual int GetServerInstance() = 0;

    // The module's text of a result.
    virtual std::string GetModuleErrorText(LONG code) = 0;
    // The message with a "Show report" box; the report window follows when
    // the operator ticked it.
    virtual void ShowReportMessage(const std::string& text) = 0;
    // Nothing for 0, else the report message with the module's text.
    virtual void ShowModuleError(LONG code) = 0;
    // A yes/no question over owner; 6 for yes.
    virtual int Ask(const std::string& text, QWidget* owner) = 0;
    // A message with OK over owner.
    virtual void Message(const std::string& text, QWidget* owner) = 0;

protected:
    ~IArchiveTool() = default;
};
