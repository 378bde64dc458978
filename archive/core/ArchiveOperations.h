#pragma once
// The tool's side of every change to an archive. CArchiveOperations orders
// the builder's calls for one run (build, resize check, preallocation),
// creates the folders, and reports each of its own steps (codes 100..103)
// to the run's progress callback; the module reports its own codes through
// the same callback. The runs below wrap them for the build wizard's run
// pages and the repair page: they choose the texts the pages show and set
// the workspace's flags.
//
// Results (ArchiveResult): 0 success, -1 a folder cannot be created, -3 a
// progress callback answered 0, -10 the module object is missing, others
// the module's own. A run stops at its first failing step; what was done
// stays done.
//
// GUI thread only. The callbacks pump the thread's messages, so a Cancel
// clicked during a run reaches the page, which sets the flag its next
// report answers.

#include "archive/core/AppLog.h"
#include "archive/core/ArchiveWorkspace.h"

#include <functional>
#include <string>
#include <vector>

class CArchiveOperations {
public:
    enum DiffMode : int { kToRemove = 0, kToAdd = 1 };

    explicit CArchiveOperations(IArchiveBuilder* builder) : m_builder(builder) {}

    void SetCallback(IProgressCallback* callback) { m_callback = callback; }
    // The folder being worked on; the progress windows show it.
    const std::string& GetCurrentItem() const { return m_currentItem; }

    // Opens (creating) the index, sets both options, adds the locations the
    // archive lacks and removes those the configuration lacks; the first
    // failure is the result.
    LONG Apply(const CArchiveConfig& config, IAppLog* log);
    // The recorded bytes the configuration's sizes would drop, summed.
    LONG CheckResize(const CArchiveConfig& config, IAppLog* log, LONGLONG* totalBytes);
    // Grows or shrinks each location to its size. The module builds whole
    // chunks (a size between two is rounded up); each location's size in
    // config becomes the size it was built to, so that the archive equals
    // the configuration after the build.
    LONG Preallocate(CArchiveConfig& config, IAppLog* log, int fast);

    // With the builder open: kToAdd the configuration's paths the archive
    // lacks (configuration order), kToRemove the archive's paths the
    // configuration lacks (archive order).
    void DiffLocations(const CArchiveConfig& config, int mode, std::vector<std::string>& paths);
    // Adds (creating each folder) or removes the paths of a build of config
    // in order, reporting step 101 or 102 with the running step counter out
    // of steps; the first failure (-3 on a cancel, -1 for a folder, or the
    // module's result) ends it.
    LONG AddLocations(const CArchiveConfig& config, const std::vector<std::string>& paths, int& step, int steps);
    LONG RemoveLocations(const CArchiveConfig& config, const std::vector<std::string>& paths, int& step,
                         int steps);

private:
    // false answer of the callback: the run is cancelled.
    bool Report(LONG code, LONG position, LONG rangeStart, LONG rangeEnd);
    // 0, or -3 / the module's result.
    template <class Call>
    LONG ForEachLocation(const CArchiveConfig& config, IAppLog* log, Call call);

    IArchiveBuilder* m_builder;
    IProgressCallback* m_callback = nullptr;
    std::string m_currentItem;
};

// Creates the folder with its missing parents; an existing folder is used
// as it is. 0, or -1 when it cannot be made.
LONG CreateArchiveFolder(const std::string& path);

// After a build: the index in the configuration's index folder is checked
// (rebuilt from the recordings) by the workspace's repair object, reporting
// to callback; 0 without one. The first failure is the result. The module
// writes its lines to log (the report), when one is given.
LONG CheckArchiveIndex(CArchiveWorkspace& workspace, IProgressCallback* callback, IAppLog* log = nullptr);

// What a run of the build wizard needs of the window around it.
struct ArchiveRunServices {
    IAppLog* log = nullptr;
    IProgressCallback* callback = nullptr;
    // A yes/no question; 6 for yes.
    std::function<int(const std::string& text)> ask;
    // The module's text of a result.
    std::function<std::string(LONG code)> errorText;
    // The run's title line and its hint line.
    std::function<void(const std::string& text)> setTitle;
    std::function<void(const std::string& text)> setHint;
    // The running operation's current item (null when the run ends).
    std::function<void(const std::string* item)> setItemSource;
};

// The three runs; each answers the result it showed. Build registers the
// index folder only when every step succeeded; a failure sets the failed
// flag. Check sets the proceed flag (1, then the user's answer to the data
// loss, 0 on failure). Preallocation runs only while the proceed flag is set.
LONG RunBuild(CArchiveWorkspace& workspace, const ArchiveRunServices& services);
LONG RunCheck(CArchiveWorkspace& workspace, const ArchiveRunServices& services);
LONG RunPreallocation(CArchiveWorkspace& workspace, const ArchiveRunServices& services);

// The bytes that a resize would drop, as the whole megabytes the question
// names (a started megabyte counts).
LONGLONG BytesToWholeMegabytes(LONGLONG bytes);

// The repair page's boxes.
struct RepairChoices {
    bool repairIndex = false;
    bool repairMap = false;
    bool onlyRange = false;
    bool moveToSubfolders = false;
    bool moveToMainFolder = false;
    LONGLONG from = 0; // FILETIME counts; 0 when the picker has no value
    LONGLONG to = 0;
};

// What the repair run and the state query need of the repair page.
struct IRepairHost {
    virtual void BeginProgress(const std::string& title) = 0;
    virtual void EndProgress() = 0;
    virtual IProgressCallback* GetProgressCallback() = 0;
    virtual void ShowModuleError(LONG code) = 0;
    virtual void ShowReportMessage(const std::string& text) = 0;
    virtual std::string GetModuleErrorText(LONG code) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetPathText(const std::string& text) = 0;
    virtual void TickRepairIndex() = 0;

protected:
    ~IRepairHost() = default;
};

// The repair button: the report is emptied, the archive opened, the ticked
// steps run in the order main folder, subfolders, index, map; then the
// state is queried and the outcome reported. The result of the first
// failing step, or 0.
LONG RunRepair(IArchiveRepair* repair, const std::string& path, CAppLog& log, const RepairChoices& choices,
               IRepairHost& host);
// The archive's state in the status line ("may be corrupted", which also
// ticks the index repair, or "ok", or the module's error text).
void QueryArchiveState(IArchiveRepair* repair, const std::string& path, IAppLog* log, IRepairHost& host);
