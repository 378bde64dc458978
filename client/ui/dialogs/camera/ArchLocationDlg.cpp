/*
 * Two small dialogs settle where recorded video is read from. The first turns the chosen list
 * position into a source and a connection index, which outlive it in two file-level variables
 * exposed through getters and used to preselect the list next time. The second edits a folder
 * path, typed or picked, and hands it back through its own member. Both end through done(), whose
 * result tells a confirmed choice from a cancelled one.
 */
#include "client/ui/dialogs/camera/ArchLocationDlg.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/display/CameraView.h"
#include "client/core/ConnectionStatus.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/ResourceText.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <atomic>

namespace {

constexpr UINT kIdList = 1701;
constexpr UINT kIdEdit = 1702;
constexpr UINT kIdBrowse = 1703;
constexpr UINT kIdsOpenArchives = 10005;
constexpr UINT kIdsPathCaption = 10006;
constexpr UINT kIdsLocal = 10100;
constexpr UINT kIdsReadFromDisk = 10101;
constexpr UINT kIdsOk = 454;
constexpr UINT kIdsCancel = 453;
constexpr UINT kIdiArchive = 3903;

// GUI thread only, like the dialogs that set them and the window that reads
// them.
int g_archiveSource = kArchiveSourceServer;
int g_archiveServer = 0;

// A missing holder or core gives null, which the dialog takes as having no servers to list.
CAppcCoreNetwork* ProgramNetwork()
{
    CAppcHolder* holder = GetAppCoreHolder();
    CAppcCore* core = holder ? holder->GetAppc()->GetCore() : nullptr;
    return core ? core->GetNetwork() : nullptr;
}

CCustomButton* MakeButton(QWidget* parent, UINT id, const QRect& where, const QString& text)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(text);
    return button;
}

} // namespace

int GetArchiveSource() { return g_archiveSource; }
int GetArchiveServer() { return g_archiveServer; }

void ResetArchiveChoice()
{
    g_archiveSource = kArchiveSourceServer;
    g_archiveServer = 0;
}

CArchLocationDlg::CArchLocationDlg(QWidget* parent) : CArchLocationDlg(ProgramNetwork(), parent) {}

CArchLocationDlg::CArchLocationDlg(CAppcCoreNetwork* network, QWidget* parent)
    : CBaseDialog(IDD_ARCH_LOCATION, parent), m_network(network)
{
    resize(300, 130);
    SetTitle(LoadResourceText(kIdsOpenArchives), kIdiArchive);
    auto* label = new QLabel(QStringLiteral("Select archive :"), this);
    label->setGeometry(10, 40, 280, 18);
    m_list = new QComboBox(this);
    SetDlgCtrlID(m_list, kIdList);
    m_list->setGeometry(10, 60, 280, 24);
    m_open = MakeButton(this, IDOK, QRect(124, 94, 80, 26), QStringLiteral("Open"));
    m_cancel = MakeButton(this, IDCANCEL, QRect(210, 94, 80, 26), LoadResourceQText(kIdsCancel));
    m_open->setDefault(true);
    connect(m_open, &QAbstractButton::clicked, this, &CArchLocationDlg::OnOpen);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });

    m_list->clear();
    // The two fixed entries must come first and in this order: OnOpen() recognises them by
    // positions 0 and 1.
    m_list->addItem(LoadResourceQText(kIdsLocal), 0);
    m_list->addItem(LoadResourceQText(kIdsReadFromDisk), 0);
    if (m_network) {
        // Nameless connections are skipped, so the connection index travels as item data. If only
        // connections 3 and 7 have names, they sit at positions 2 and 3 with data 3 and 7.
        for (int c = 0; c < kConnectionCount; ++c) {
            CAppcCoreConnection* connection = m_network->GetConnection(c);
            const std::string name = connection ? connection->GetStatus()->GetServerName() : std::string();
            if (!name.empty())
                m_list->addItem(AnsiToQString(name), c);
        }
    }
    // A remembered server source is 2. With no named server the list holds two items, so 2 is out
    // of range and the selection falls back to item 0.
    m_list->setCurrentIndex(g_archiveSource >= 0 && g_archiveSource < m_list->count() ? g_archiveSource : 0);
}

void CArchLocationDlg::OnOpen()
{
    const int item = m_list->currentIndex();
    if (item >= 0) {
        // Every position from 2 on gives the same source, and only the item data tells the servers
        // apart: position 4 with data 9 stores source 2 and server 9.
        g_archiveSource = item == 0 ? kArchiveSourceLocal : item == 1 ? kArchiveSourceDisk : kArchiveSourceServer;
        // "Local" and the folder carry 0; the folder keeps the server chosen
        // before, as the archive opening reads it only for a server's archive.
        if (item != 1)
            g_archiveServer = m_list->itemData(item).toInt();
    }
    done(IDOK);
}

CArchPathDlg::CArchPathDlg(const std::string& path, QWidget* parent)
    : CBaseDialog(IDD_ARCH_PATH, parent), m_path(path)
{
    resize(420, 120);
    SetTitle(LoadResourceText(kIdsPathCaption), kIdiArchive);
    m_edit = new QLineEdit(this);
    SetDlgCtrlID(m_edit, kIdEdit);
    m_edit->setGeometry(10, 44, 310, 24);
    SetEditTextMargins(m_edit);
    m_edit->setText(AnsiToQString(m_path));
    m_browse = MakeButton(this, kIdBrowse, QRect(330, 43, 80, 26), QStringLiteral("Browse..."));
    m_ok = MakeButton(this, IDOK, QRect(244, 84, 80, 26), LoadResourceQText(kIdsOk));
    m_cancel = MakeButton(this, IDCANCEL, QRect(330, 84, 80, 26), LoadResourceQText(kIdsCancel));
    m_ok->setDefault(true);
    connect(m_browse, &QAbstractButton::clicked, this, &CArchPathDlg::OnBrowse);
    connect(m_ok, &QAbstractButton::clicked, this, &CArchPathDlg::OnOk);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
}

void CArchPathDlg::OnBrowse()
{
    // No folder and an empty one are treated alike: the edit keeps its text. A picked folder
    // changes only the edit, not m_path.
    const std::optional<std::string> folder = GetUiServices().dialogs->BrowseForFolder(this, "", "");
    if (folder && !folder->empty())
        m_edit->setText(AnsiToQString(*folder));
}

void CArchPathDlg::OnOk()
{
    // After construction m_path is written only here, so a cancelled dialog still returns the
    // starting path.
    m_path = QStringToAnsi(m_edit->text());
    done(IDOK);
}
