/*
 * Carries out builds, resize checks, preallocations and repairs on an archive through the module's
 * builder and repair objects. A wizard run makes a short-lived CArchiveOperations, which opens the
 * builder, reports each step before doing it, and closes the builder again. The result travels
 * back to the run function, which turns it into title and hint texts and workspace flags. RunCheck
 * must come before RunPreallocation, because the proceed flag links them. Repairs use the repair
 * object directly and talk to the page through IRepairHost.
 */
#include "archive/core/ArchiveOperations.h"

#include "archive/core/ArchiveTexts.h"
#include "framework/ResourceText.h"

#include <filesystem>
#include <system_error>

LONG CreateArchiveFolder(const std::string& path)
{
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_directory(path, ec))
        return kArchiveOk;
    // create_directories also answers false when it had nothing to create, for instance because
    // the folder appeared in between, so the folder's existence decides. An empty path fails both
    // tests and gives kArchiveErrFolder. The error_code forms report file system errors without
    // throwing.
    if (path.empty() || !std::filesystem::create_directories(path, ec) || ec)
        return std::filesystem::is_directory(path, ec) ? kArchiveOk : kArchiveErrFolder;
    return kArchiveOk;
}

bool CArchiveOperations::Report(LONG code, LONG position, LONG rangeStart, LONG rangeEnd)
{
    // Without a callback nobody can cancel, so the run goes on.
    return !m_callback || m_callback->Report(code, position, rangeStart, rangeEnd) != 0;
}

LONG CArchiveOperations::Apply(const CArchiveConfig& config, IAppLog* log)
{
    if (!m_builder)
        return kArchiveErrNoObject;
    m_builder->SetCallback(m_callback);
    // Set before the report, so that a window refreshed during the callback already names the
    // right folder.
    m_currentItem = config.GetIndexFolder();
    if (!Report(kArchiveStepCreateIndex, 1, 0, 1))
        return kArchiveErrCancelled;
    if (LONG r = CreateArchiveFolder(config.GetIndexFolder()); r != kArchiveOk)
        return r;
    // Up to and including a failed Open the function returns without Close; after a successful
    // Open, each way out closes the builder.
    if (LONG r = m_builder->Open(config.GetIndexFolder().c_str(), 1, log); r != kArchiveOk)
        return r;
    m_builder->SetRetentionDays(config.GetRetentionDays());
    m_builder->SetPreallocate(config.GetPreallocate());

    std::vector<std::string> added;
    // The comparison reads the builder's own location list, so it has to follow Open.
    DiffLocations(config, kToAdd, added);
    int step = 0;
    if (LONG r = AddLocations(config, added, step, static_cast<int>(added.size())); r != kArchiveOk) {
        // Close's result is dropped here because the failed addition is the first failure. The
        // removals are skipped, so the old locations stay listed.
        m_builder->Close();
        return r;
    }
    std::vector<std::string> removed;
    // Compared anew after the additions. With A and B in the archive and B and C configured, the
    // first pass added C; the list is now A, B, C and only A is left to remove.
    DiffLocations(config, kToRemove, removed);
    step = 0;
    const LONG removeResult = RemoveLocations(config, removed, step, static_cast<int>(removed.size()));
    const LONG closeResult = m_builder->Close();
    // A failed removal must not read as success because the close went well.
    return removeResult != kArchiveOk ? removeResult : closeResult;
}

void CArchiveOperations::DiffLocations(const CArchiveConfig& config, int mode, std::vector<std::string>& paths)
{
    paths.clear();
    // Both sides are held as CArchiveConfig, so one matching rule, FindLocation, serves both
    // directions; the mode only decides which side is walked and which is searched.
    CArchiveConfig current;
    current.LoadFrom(m_builder);
    CArchiveConfig wanted;
    wanted.CopyFrom(&config);
    const CArchiveConfig& from = mode == kToAdd ? wanted : current;
    const CArchiveConfig& against = mode == kToAdd ? current : wanted;
    for (const ArchiveLocation& location : from.Locations())
        if (against.FindLocation(location.path) < 0)
            paths.push_back(location.path);
}

LONG CArchiveOperations::AddLocations(const CArchiveConfig&, const std::vector<std::string>& paths, int& step,
                                      int steps)
{
    if (!m_builder)
        return kArchiveErrNoObject;
    for (const std::string& path : paths) {
        // Counted up before the report, so the first of three locations shows as 1 in the range 0
        // to 3. The caller starts the counter at 0.
        ++step;
        m_currentItem = path;
        // Asking before the folder is made means that a cancelled location leaves no new folder
        // behind; earlier ones remain.
        if (!Report(kArchiveStepAddLocation, step, 0, steps))
            return kArchiveErrCancelled;
        if (LONG r = CreateArchiveFolder(path); r != kArchiveOk)
            return r;
        if (LONG r = m_builder->AddLocation(path.c_str()); r != kArchiveOk)
            return r;
    }
    return kArchiveOk;
}

LONG CArchiveOperations::RemoveLocations(const CArchiveConfig&, const std::vector<std::string>& paths, int& step,
                                         int steps)
{
    if (!m_builder)
        return kArchiveErrNoObject;
    for (const std::string& path : paths) {
        ++step;
        m_currentItem = path;
        if (!Report(kArchiveStepRemoveLocation, step, 0, steps))
            return kArchiveErrCancelled;
        // This only tells the module to drop the location; no folder is deleted here.
        if (LONG r = m_builder->RemoveLocation(path.c_str()); r != kArchiveOk)
            return r;
    }
    return kArchiveOk;
}

// Opens the index, runs call on the locations in order until one fails or the user cancels, and
// closes the builder in either case. The caller must have checked m_builder. Close's own result is
// not passed on.
template <class Call>
LONG CArchiveOperations::ForEachLocation(const CArchiveConfig& config, IAppLog* log, Call call)
{
    m_builder->SetCallback(m_callback);
    if (LONG r = m_builder->Open(config.GetIndexFolder().c_str(), 1, log); r != kArchiveOk)
        return r;
    LONG result = kArchiveOk;
    // The count is taken once and call receives a reference into the list, so call may change a
    // size but must not add or remove locations.
    const int count = config.GetLocationCount();
    for (int i = 0; i < count && result == kArchiveOk; ++i) {
        m_currentItem = config.GetLocationPath(i);
        if (!Report(kArchiveStepResizeLocation, i + 1, 0, count)) {
            result = kArchiveErrCancelled;
            break;
        }
        result = call(i, config.Locations()[static_cast<size_t>(i)]);
    }
    m_builder->Close();
    return result;
}

LONG CArchiveOperations::CheckResize(const CArchiveConfig& config, IAppLog* log, LONGLONG* totalBytes)
{
    LONGLONG total = 0;
    // Zeroed before the first possible return, so a caller never reads an unset total.
    if (totalBytes)
        *totalBytes = 0;
    if (!m_builder)
        return kArchiveErrNoObject;
    const LONG result = ForEachLocation(config, log, [&](int, const ArchiveLocation& location) {
        LONGLONG current = 0, lost = 0;
        const LONG r = m_builder->CheckResize(location.path.c_str(), location.sizeMb, &current, &lost);
        if (r == kArchiveOk)
            total += lost;
        return r;
    });
    // After a failure this is only the sum of the locations checked before it, so the result has
    // to be looked at first.
    if (totalBytes)
        *totalBytes = total;
    return result;
}

namespace {

// The size the archive has for path (the first location of that exact
// path), or -1 when it lists none.
LONGLONG ArchiveSizeOf(IArchiveLocationList* list, const std::string& path)
{
    if (!list)
        return -1;
    std::vector<char> buffer(kArchivePathMax);
    for (LONG i = 0; i < list->GetCount(); ++i) {
        // Wiped for each entry, so that no rest of a longer path can take part in the comparison.
        buffer.assign(buffer.size(), 0);
        if (list->GetPath(i, buffer.data(), static_cast<DWORD>(buffer.size())) == kArchiveOk &&
            path == buffer.data())
            return list->GetSize(i);
    }
    return -1;
}

} // namespace

LONG CArchiveOperations::Preallocate(CArchiveConfig& config, IAppLog* log, int fast)
{
    if (!m_builder)
        return kArchiveErrNoObject;
    return ForEachLocation(config, log, [&](int index, const ArchiveLocation& location) {
        // The size is read back while the builder is still open. If 1000 was asked for and the
        // list now says 1024, config takes 1024; after a failure, or for a path not listed, built
        // is -1 and the old size stays.
        const LONG r = m_builder->Preallocate(location.path.c_str(), location.sizeMb, fast);
        // The module builds whole chunks, rounding a size up; the
        // configuration takes the size built, so the archive equals it
        // afterwards and the page shows what the disk holds.
        const LONGLONG built = r == kArchiveOk ? ArchiveSizeOf(m_builder->GetLocations(), location.path) : -1;
        // This overwrites a number in the very list being walked, which leaves the reference to
        // the location valid.
        if (built >= 0 && built != location.sizeMb)
            config.SetLocationSize(index, built);
        return r;
    });
}

LONG CheckArchiveIndex(CArchiveWorkspace& workspace, IProgressCallback* callback, IAppLog* log)
{
    IArchiveRepair* repair = workspace.GetRepair();
    if (!repair)
        return kArchiveOk;
    const LONG opened = repair->Open(workspace.Config().GetIndexFolder().c_str(), 0, log);
    if (opened != kArchiveOk)
        return opened;
    // The repair object is closed even when the repair failed, and the repair's failure outranks
    // that of Close.
    const LONG repaired = repair->RepairIndex(callback);
    const LONG closed = repair->Close();
    return repaired != kArchiveOk ? repaired : closed;
}

LONGLONG BytesToWholeMegabytes(LONGLONG bytes)
{
    // Rounds up by adding one byte less than a megabyte: 0 stays 0, 1 and 1'048'576 give 1, and
    // 1'048'577 gives 2.
    return (bytes + 1'048'575) / 1'048'576;
}

namespace {

void Say(const std::function<void(const std::string&)>& to, const std::string& text)
{
    if (to)
        to(text);
}

std::string ErrorText(const ArchiveRunServices& services, LONG code)
{
    return services.errorText ? services.errorText(code) : std::string();
}

// One operations object per run; the page shows its current item while the
// run lasts.
template <class Run>
LONG WithOperations(CArchiveWorkspace& workspace, const ArchiveRunServices& services, Run run)
{
    CArchiveOperations operations(workspace.GetBuilder());
    operations.SetCallback(services.callback);
    // Hands out a pointer into the local operations object, which follows the item as the steps
    // change it.
    if (services.setItemSource)
        services.setItemSource(&operations.GetCurrentItem());
    const LONG result = run(operations);
    // Must happen before the return: operations is destroyed there, and the window would be left
    // with a pointer to a dead string.
    if (services.setItemSource)
        services.setItemSource(nullptr);
    return result;
}

} // namespace

LONG RunBuild(CArchiveWorkspace& workspace, const ArchiveRunServices& services)
{
    Say(services.setTitle, LoadResourceText(archive_text::kBuilding));
    const LONG result = WithOperations(workspace, services, [&](CArchiveOperations& operations) {
        LONG r = operations.Apply(workspace.Config(), services.log);
        // Apply has closed the builder by now, so the repair object opens the index after the
        // builder is done with it.
        if (r == kArchiveOk)
            r = CheckArchiveIndex(workspace, services.callback, services.log);
        return r;
    });
    if (result == kArchiveOk) {
        workspace.SetArchivesPath(workspace.Config().GetIndexFolder());
        Say(services.setTitle, LoadResourceText(archive_text::kBuildingFinished));
        Say(services.setHint, LoadResourceText(archive_text::kClickNext));
    } else {
        Say(services.setTitle, ErrorText(services, result));
        workspace.SetFailed(1);
    }
    return result;
}

LONG RunCheck(CArchiveWorkspace& workspace, const ArchiveRunServices& services)
{
    // Starts as 1, so a check that finds nothing to lose lets the preallocation run without a
    // question.
    workspace.SetProceed(1);
    Say(services.setTitle, LoadResourceText(archive_text::kChecking));
    LONGLONG total = 0;
    const LONG result = WithOperations(workspace, services, [&](CArchiveOperations& operations) {
        return operations.CheckResize(workspace.Config(), services.log, &total);
    });
    if (result != kArchiveOk) {
        Say(services.setTitle, ErrorText(services, result));
        workspace.SetProceed(0);
        workspace.SetFailed(1);
        return result;
    }
    if (total > 0) {
        const std::string question = ReplacePlaceholder(LoadResourceText(archive_text::kAskDataLoss),
                                                        std::to_string(BytesToWholeMegabytes(total)));
        // Without an ask service the answer is 0, which counts as a refusal. A refusal is no
        // failure: the result stays kArchiveOk, the failed flag is untouched, and only the proceed
        // flag holds back RunPreallocation.
        const int answer = services.ask ? services.ask(question) : 0;
        workspace.SetProceed(answer == kArchiveAnswerYes ? 1 : 0);
    }
    Say(services.setTitle, LoadResourceText(archive_text::kCheckingFinished));
    Say(services.setHint, LoadResourceText(archive_text::kClickNext));
    return result;
}

LONG RunPreallocation(CArchiveWorkspace& workspace, const ArchiveRunServices& services)
{
    // A skipped run counts as success and leaves the texts of the check on the page.
    if (workspace.GetProceed() != 1)
        return kArchiveOk;
    Say(services.setTitle, LoadResourceText(archive_text::kPreallocating));
    const LONG result = WithOperations(workspace, services, [&](CArchiveOperations& operations) {
        return operations.Preallocate(workspace.Config(), services.log, workspace.GetFastAllocation());
    });
    if (result == kArchiveOk) {
        Say(services.setTitle, LoadResourceText(archive_text::kPreallocatingFinished));
        Say(services.setHint, LoadResourceText(archive_text::kClickNext));
    } else {
        Say(services.setTitle, ErrorText(services, result));
        workspace.SetFailed(1);
    }
    return result;
}

LONG RunRepair(IArchiveRepair* repair, const std::string& path, CAppLog& log, const RepairChoices& choices,
               IRepairHost& host)
{
    // Emptied before any test, so the report holds nothing of an earlier repair even when this one
    // cannot start.
    log.Clear();
    if (!repair) {
        host.ShowModuleError(kArchiveErrNoObject);
        return kArchiveErrNoObject;
    }
    // Errors before BeginProgress return directly; after it, the code runs on to EndProgress and
    // Close whatever the steps answer.
    if (LONG r = repair->Open(path.c_str(), 0, &log); r != kArchiveOk) {
        host.ShowModuleError(r);
        return r;
    }
    host.BeginProgress(LoadResourceText(archive_text::kRepairing));
    IProgressCallback* callback = host.GetProgressCallback();
    LONG result = kArchiveOk;
    // Each step tests result, so the first failure or cancel skips the remaining ones. With both
    // moves ticked, the files go to the main folder first and then into subfolders.
    if (result == kArchiveOk && choices.moveToMainFolder)
        result = repair->MoveToMainFolder(callback);
    if (result == kArchiveOk && choices.moveToSubfolders)
        result = repair->MoveToSubfolders(callback);
    if (result == kArchiveOk && choices.repairIndex)
        result = repair->RepairIndex(callback);
    if (result == kArchiveOk && choices.repairMap) {
        // Without the range box both ends are passed as 0, whatever the pickers hold.
        const bool range = choices.onlyRange;
        result = repair->RepairMap(range ? choices.from : 0, range ? choices.to : 0, callback);
    }
    host.EndProgress();
    // Has to precede QueryArchiveState, which opens the same repair object again for itself.
    repair->Close();
    if (result == kArchiveOk) {
        QueryArchiveState(repair, path, &log, host);
        host.ShowReportMessage(LoadResourceText(archive_text::kRepairFinished));
    } else {
        // The error is shown before the status is renewed; after a success the status comes first
        // and the message last.
        host.ShowModuleError(result);
        QueryArchiveState(repair, path, &log, host);
    }
    return result;
}

void QueryArchiveState(IArchiveRepair* repair, const std::string& path, IAppLog* log, IRepairHost& host)
{
    if (!repair)
        return;
    host.SetPathText(path);
    // A failed Open leaves nothing to close, so this branch returns with just the error text in
    // the status line.
    if (LONG r = repair->Open(path.c_str(), 0, log); r != kArchiveOk) {
        host.SetStatusText(host.GetModuleErrorText(r));
        return;
    }
    if (repair->IsCorrupted(0)) {
        host.SetStatusText(LoadResourceText(archive_text::kArchiveCorrupted));
        host.TickRepairIndex();
    } else {
        host.SetStatusText(LoadResourceText(archive_text::kArchiveOk));
    }
    repair->Close();
}
