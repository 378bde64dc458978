/*
 * Starts the archive programs for a local, path or remote source, and the archive tool. The three
 * archive starts hand their real work to CloseDisplayPrograms as a callback, which runs once both
 * display programs are dealt with. Closing is a small state machine: CloseNext handles one program
 * per index, the poll timer calls it again for the same index, and Finish resets the state and
 * reports the outcome. While m_closing is set a further start is dropped. Options are written into
 * the program object just before it is launched, and Report shows a failed launch.
 */
#include "client/ui/app/ArchivePrograms.h"

#include "client/core/Address1.h"
#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/NetworkModel.h"
#include "client/core/PhotoSettings.h"
#include "client/core/SystemSettings.h"
#include "client/display/DisplayFactory.h"
#include "client/ui/dialogs/camera/ArchLocationDlg.h"
#include "controls/MessageBox.h"
#include "framework/DateTimeText.h"
#include "framework/IpcProcess.h"
#include "framework/Language.h"
#include "framework/SystemUtil.h"

namespace {

constexpr UINT IDS_SHUTDOWN = 160;
constexpr UINT IDS_TERMINATE_DISPLAY_PROGRAM = 5206;

// The length test comes first because size() - 3 would wrap for a shorter name and compare would
// throw. The match is case-sensitive, and the name "QNT" alone counts.
bool EndsWithQnt(const std::string& name)
{
    return name.size() >= 3 && name.compare(name.size() - 3, 3, "QNT") == 0;
}

} // namespace

CArchivePrograms::CArchivePrograms(CAppc* app, CIpcProcessZema& plain, CIpcProcessZema& plateRecognition,
                                   Services services)
    : m_pApp(app), m_programs{&plain, &plateRecognition}, m_services(std::move(services))
{
    // Only these two services get a default here, so they can be called without a test; the others
    // may stay empty and are tested where they are used.
    if (!m_services.ask)
        m_services.ask = [](UINT textId, UINT type) { return ShowMessageBoxById(textId, type, nullptr); };
    if (!m_services.showError)
        m_services.showError = [](DWORD error) {
            std::string text;
            FormatErrorText(text, error);
            ShowMessageBox(text, MB_OK | MB_ICONERROR);
        };
    m_poll.setInterval(kClosePollMs);
    // The timer is a member, so the connection ends with this object and the captured pointer
    // cannot outlive it.
    QObject::connect(&m_poll, &QTimer::timeout, [this] { CloseNext(m_closeIndex); });
}

CArchivePrograms::~CArchivePrograms() = default;

// When neither program runs, done is called before this returns, so the caller must be ready for
// it at once.
bool CArchivePrograms::CloseDisplayPrograms(std::function<void(bool closed)> done)
{
    if (m_closing)
        return false;
    m_closing = true;
    m_done = std::move(done);
    m_closeIndex = 0;
    // An invalid m_elapsed means that the program at m_closeIndex has not yet been asked to close.
    m_elapsed.invalidate();
    CloseNext(0);
    return true;
}

void CArchivePrograms::CloseNext(int index)
{
    m_closeIndex = index;
    // Past the last index of m_programs both are closed.
    if (index >= 2) {
        Finish(true);
        return;
    }
    CIpcProcessZema& program = *m_programs[index];
    if (!program.IsRunning()) {
        // The next program must start with an invalid clock, or it would inherit this one's
        // waiting time and never be asked to close.
        m_elapsed.invalidate();
        CloseNext(index + 1);
        return;
    }
    if (!m_elapsed.isValid()) {
        // First look at this one: ask its window to close, then watch.
        program.RequestClose();
        m_elapsed.start();
        m_poll.start();
        return;
    }
    if (m_elapsed.elapsed() < kCloseWaitMs)
        return; // the timer looks again
    // The question box runs its own event loop; a poll still ticking there would enter CloseNext
    // again and ask a second time.
    m_poll.stop();
    if (m_services.ask(IDS_TERMINATE_DISPLAY_PROGRAM, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        Finish(false);
        return;
    }
    program.Kill();
    m_elapsed.invalidate();
    CloseNext(index + 1);
}

// The state is cleared and the callback moved to a local before it is called, so the callback may
// itself start another close without overwriting the function being run.
void CArchivePrograms::Finish(bool closed)
{
    m_poll.stop();
    m_elapsed.invalidate();
    m_closing = false;
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(closed);
}

// Fills in what all display programs share. Without a core or a display factory the matching
// options are left as they are in the program object.
void CArchivePrograms::SetCommonOptions(CIpcProcessZema& program)
{
    program.SetLanguage(GetLanguageCode(GetLanguageIndex()));
    program.SetTimeFormat(GetTimeFormatCode());
    program.SetDateFormat(GetDateFormatCode());
    CAppcCore* core = m_pApp ? m_pApp->GetCore() : nullptr;
    CAppcGui* gui = m_pApp ? m_pApp->GetGui() : nullptr;
    if (gui && gui->GetDisplay())
        if (IDisplayFactory* factory = gui->GetDisplay()->GetDisplayFactory())
            program.SetDisplayMode(factory->GetMode());
    if (core) {
        program.SetMonitor(static_cast<int>(core->GetSystem()->GetSettings().GetArchMonitor()));
        CPhotoSettings& photos = core->GetPhotos()->GetSettings();
        program.SetPhotoFolder(photos.GetFolder());
        program.SetPrinter(photos.GetPrinter());
        program.SetPrintOrientation(photos.GetOrientation());
        program.SetPrintScale(photos.GetScale());
    }
}

// Error number 0 stands for success and shows nothing.
void CArchivePrograms::Report(DWORD error)
{
    if (error != 0)
        m_services.showError(error);
}

// Both ways of choosing end in a source and a server index, but the built-in dialog's answer is
// read back through GetArchiveSource and GetArchiveServer. The server index serves as the
// connection number of a remote start.
void CArchivePrograms::OpenArchiveSource()
{
    int source = 0, server = 0;
    if (!m_services.chooseSource) {
        CAppcCore* core = m_pApp ? m_pApp->GetCore() : nullptr;
        CArchLocationDlg dialog(core ? core->GetNetwork() : nullptr, nullptr);
        if (dialog.DoModal() != IDOK)
            return;
        source = GetArchiveSource();
        server = GetArchiveServer();
    } else if (!m_services.chooseSource(source, server)) {
        return;
    }
    if (source == kArchiveSourceLocal)
        StartLocalArchive();
    else if (source == kArchiveSourceServer)
        StartRemoteArchive(server, -1, -1);
    else if (source == kArchiveSourceDisk)
        StartPathArchive();
}

void CArchivePrograms::StartLocalArchive()
{
    CloseDisplayPrograms([this](bool closed) {
        if (!closed)
            return;
        CIpcProcessZema& program = *m_programs[0];
        SetCommonOptions(program);
        Report(program.StartClient());
    });
}

// The folder is asked for only after the display programs have closed, so a cancel here starts
// nothing but leaves them closed.
void CArchivePrograms::StartPathArchive()
{
    CloseDisplayPrograms([this](bool closed) {
        if (!closed)
            return;
        CAppcCore* core = m_pApp ? m_pApp->GetCore() : nullptr;
        const std::string start = core ? core->GetSystem()->GetSettings().GetDefaultDir() : std::string();
        std::string folder;
        if (m_services.choosePath) {
            if (!m_services.choosePath(start, folder))
                return;
        } else {
            CArchPathDlg dialog(start, nullptr);
            if (dialog.DoModal() != IDOK)
                return;
            folder = dialog.GetPath();
        }
        CIpcProcessZema& program = *m_programs[0];
        SetCommonOptions(program);
        Report(program.StartPath(folder));
    });
}

// The connection is checked before anything is closed, so a dead link does not cost the operator a
// running program. The callback captures the number and looks the connection up again; the network
// pointer itself is kept and must stay valid until the close ends.
void CArchivePrograms::StartRemoteArchive(int connection, int camera, INT64 position)
{
    CAppcCore* core = m_pApp ? m_pApp->GetCore() : nullptr;
    CAppcCoreNetwork* network = core ? core->GetNetwork() : nullptr;
    CAppcCoreConnection* c = network ? network->GetConnection(connection) : nullptr;
    if (!c || !c->GetStatus()->IsConnected())
        return;
    CloseDisplayPrograms([this, connection, camera, position, network](bool closed) {
        CAppcCoreConnection* c = network->GetConnection(connection);
        // The link may have gone while the old program closed.
        if (!closed || !c || !c->GetStatus()->IsConnected())
            return;
        const CAddress1 address = c->GetStatus()->GetAddress();
        const int groupNumber = network->GetModel()->GetGroup().GetNumber();
        CIpcProcessZema& program = *m_programs[EndsWithQnt(address.m_name) ? 1 : 0];
        SetCommonOptions(program);
        program.SetCamera(camera);
        program.SetPosition(position);
        // Tests one bit and ignores the others: 9 gives true, 7 gives false.
        const bool fast = (address.m_speed & 8) != 0;
        Report(program.StartRemote(address.m_login, address.m_password, address.m_host, address.GetPortNumber(), fast,
                                   groupNumber, connection));
    });
}

void CArchivePrograms::StartArchiveTool()
{
    if (m_services.checkSettingsAccess && !m_services.checkSettingsAccess())
        return;
    // Answering no still starts the tool, only without leaving the program. After yes the lines
    // below still run, so exit has to return for the tool to start.
    if (m_services.ask(IDS_SHUTDOWN, MB_YESNO | MB_ICONQUESTION) == IDYES && m_services.exit)
        m_services.exit();
    CAppcCore* core = m_pApp ? m_pApp->GetCore() : nullptr;
    const std::string password = core ? core->GetSystem()->GetSettings().GetArchFiles() : std::string();
    CIpcProcessArchive tool;
    Report(tool.Start(password, GetLanguageCode(GetLanguageIndex()), false, false));
}
