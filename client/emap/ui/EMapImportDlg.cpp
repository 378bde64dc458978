/*
 * Imports the e-map of one connected server into the caller's document, driven by messages to the
 * dialog's window. OnImport sends the map request; OnBlob reads the reply, fits it to the chosen
 * slot and queues the background pictures; OnGuids then requests one picture per message until the
 * queue is empty and Succeed closes the dialog. m_phase and m_nConnection decide which messages
 * count. The document is filled before the pictures arrive, so its content is to be used only when
 * the dialog ended with accept.
 */
#include "client/emap/ui/EMapImportDlg.h"

#include "client/emap/EMapDoc.h"
#include "client/emap/EMapExt.h"
#include "client/emap/ui/EMapUi.h"
#include "controls/ControlIds.h"
#include "controls/ResourceText.h"
#include "framework/ResourceText.h"
#include "platform/ui/DialogUnits.h"

#include <QGroupBox>

namespace EMAP {
namespace {

constexpr UINT kIconEMap = 10154;
constexpr UINT kIdsCancel = 453;
// The import's own share of the exchange: the automatic map's requests to
// the same server never answer it.
constexpr EMapRequester kImport = EMapRequester::Import;

// The rectangle is converted by its edges, so width and height are added to the corner first.
QRect Dlu(int x, int y, int w, int h)
{
    return ToQRect(MapDialogRect(RECT{x, y, x + w, y + h}));
}

} // namespace

CEMapImportDlg::CEMapImportDlg(QWidget* parent, CEMapExt* ext, CEMapDoc* doc)
    : CBaseDialog(kTemplate, parent), m_pExt(ext), m_pDoc(doc)
{
    SetTitle(LoadResourceText(emap_ui_text::kImportTitle), kIconEMap);
    resize(Dlu(0, 0, 208, 177).size());
    auto* group = new QGroupBox("Import e-map from remote server", this);
    group->setGeometry(Dlu(7, 22, 194, 124));
    auto* choose = new QLabel("Choose server :", this);
    choose->setGeometry(Dlu(15, 36, 120, 10));
    m_servers = new QComboBox(this);
    SetDlgCtrlID(m_servers, 1087);
    m_servers->setGeometry(Dlu(15, 48, 178, 14));
    m_replaceBox = new QCheckBox("Replace the current e-map", this);
    SetDlgCtrlID(m_replaceBox, 1096);
    m_replaceBox->setGeometry(Dlu(15, 70, 178, 10));
    m_status = new QLabel(this);
    SetDlgCtrlID(m_status, 1278);
    m_status->setGeometry(Dlu(15, 90, 178, 40));
    m_status->setWordWrap(true);
    m_importButton = new CCustomButton(this);
    SetDlgCtrlID(m_importButton, 1024);
    m_importButton->setText("Import");
    m_importButton->setGeometry(Dlu(94, 156, 50, 14));
    m_importButton->setDefault(true);
    m_cancelButton = new CCustomButton(this);
    SetDlgCtrlID(m_cancelButton, IDCANCEL);
    m_cancelButton->setText(LoadResourceQText(kIdsCancel));
    m_cancelButton->setGeometry(Dlu(151, 156, 50, 14));
    connect(m_importButton, &QAbstractButton::clicked, this, &CEMapImportDlg::OnImport);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);

    // Slots without a connection get an entry too, because OnImport uses the index of the chosen
    // entry as the slot number.
    for (int slot = 0; slot < kConnectionSlots; ++slot) {
        const CEMapModelConn* conn = m_pExt ? &m_pExt->GetModel().GetConn(slot) : nullptr;
        const std::string text = conn && conn->IsConnected() ? conn->GetServerName()
                                                             : LoadResourceText(emap_ui_text::kNotConnected);
        m_servers->addItem(QString::fromStdString(text));
    }
    m_servers->setCurrentIndex(0);
    if (m_pExt) {
        // The exchange reports to this window from here on; the destructor has to take both
        // targets back.
        m_pExt->GetExchange().SetBlobTarget2(GetSafeHwnd(), kBlobMessage);
        m_pExt->GetExchange().SetGuidTarget2(GetSafeHwnd(), kGuidMessage);
    }
}

CEMapImportDlg::~CEMapImportDlg()
{
    // Late replies must not reach a dialog that is gone.
    if (m_pExt) {
        m_pExt->GetExchange().SetBlobTarget2(nullptr, 0);
        m_pExt->GetExchange().SetGuidTarget2(nullptr, 0);
    }
}

// Cancel is left out on purpose of the waiting state: it stays usable while a server does not
// answer.
void CEMapImportDlg::EnableControls(bool enable)
{
    m_servers->setEnabled(enable);
    m_replaceBox->setEnabled(enable);
    m_importButton->setEnabled(enable);
}

void CEMapImportDlg::OnImport()
{
    if (!m_pExt)
        return;
    const int slot = m_servers->currentIndex();
    // The list was filled when the dialog opened, and the server may have gone since.
    if (!CEMapModel::IsSlot(slot) || !m_pExt->GetModel().GetConn(slot).IsConnected())
        return;
    // Slot and phase are set before the request goes out, since OnMessage drops a reply that does
    // not match both.
    m_nConnection = slot;
    m_phase = Phase::WaitingForMap;
    EnableControls(false);
    CEMapExchange& exchange = m_pExt->GetExchange();
    const DWORD id = exchange.NextRequestId();
    // Registered before sending, so that the exchange knows the id by the time an answer can come.
    // The same id goes into the request.
    exchange.SetExpectedId(slot, id, kImport);
    const auto request = BuildEMapRequest(kRequestEMap, id, nullptr);
    m_pExt->SendToServer(slot, kMsgEMapRequest, request.data(), static_cast<int>(request.size()));
    m_status->setText(QString::fromStdString(LoadResourceText(emap_ui_text::kLoadingMaps)));
}

// wParam carries the slot. m_nConnection keeps its value after an import has ended, so it is the
// Idle phase that stops later messages from that slot.
LRESULT CEMapImportDlg::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    const int slot = static_cast<int>(wParam);
    if (slot != m_nConnection)
        return 0; // replies for other slots
    // Each message only in its own step: a list left over from an import
    // cancelled before must not end this one before its e-map arrived.
    if (message == kBlobMessage && m_phase == Phase::WaitingForMap)
        OnBlob(slot);
    else if (message == kGuidMessage && m_phase == Phase::FetchingPictures)
        OnGuids(slot);
    return 0;
}

void CEMapImportDlg::OnBlob(int slot)
{
    CEMapStream stream;
    m_pExt->GetExchange().GetBlob(slot, stream, kImport);
    // An empty reply counts as a failure just like one that cannot be read.
    if (stream.GetBytes().empty() || !m_pDoc->Read(stream)) {
        Fail();
        return;
    }
    // The server numbers its own objects: they become the chosen slot's
    // before the live model is asked which of them it offers.
    SetConnectionAll(*m_pDoc->GetRoot(), slot);
    // Pruning comes before collecting, so that pictures are requested only for plans that stay in
    // the document.
    PruneInactive(*m_pDoc->GetRoot(), m_pExt->GetModel());
    std::vector<GUID> guids;
    CollectBackgroundIds(guids, *m_pDoc);
    // Must come before SetGuids: a picture message that found the phase still at WaitingForMap
    // would be ignored and the import would stand still.
    m_phase = Phase::FetchingPictures;
    m_pExt->GetExchange().SetGuids(slot, guids, kImport);
}

// Runs once per picture message. An e-map without background pictures has an empty list the first
// time and succeeds without a request.
void CEMapImportDlg::OnGuids(int slot)
{
    CEMapExchange& exchange = m_pExt->GetExchange();
    GUID guid = GUID_NULL;
    if (!exchange.PeekGuid(slot, &guid, kImport)) {
        Succeed();
        return;
    }
    const int left = exchange.GetGuidCount(slot, kImport);
    // Only the picture at the front is requested; the next one waits for the next message, and
    // each request gets an id of its own.
    const auto request = BuildEMapRequest(kRequestImage, exchange.NextRequestId(), &guid);
    m_pExt->SendToServer(slot, kMsgEMapRequest, request.data(), static_cast<int>(request.size()));
    m_status->setText(QString::fromStdString(LoadResourceText(emap_ui_text::kLoadingPictures) + " " +
                                             std::to_string(left)));
}

void CEMapImportDlg::Succeed()
{
    // Idle before the message box: messages are still delivered while it is open, and another
    // picture message would otherwise run Succeed a second time.
    m_phase = Phase::Idle;
    EMapMessageBox(emap_ui_text::kImported, MB_OK, this);
    // The box has been disabled since OnImport, so this is the choice the user made before
    // starting. Callers read it after accept.
    m_bReplace = m_replaceBox->isChecked() ? TRUE : FALSE;
    m_status->clear();
    const CEMapModelConn& conn = m_pExt->GetModel().GetConn(m_nConnection);
    // Records which server the slot's objects came from, taken from the live connection and not
    // from the received map.
    m_pDoc->SetServerGuid(m_nConnection, conn.GetServerGuid());
    m_pDoc->SetServerName(m_nConnection, conn.GetServerName());
    SetConnectionAll(*m_pDoc->GetRoot(), m_nConnection);
    EnableControls(true);
    accept();
}

// The dialog stays open with its controls enabled again, so the user can try once more or choose
// another server. The document may have been changed by the failed read.
void CEMapImportDlg::Fail()
{
    m_phase = Phase::Idle;
    EMapMessageBox(emap_ui_text::kImportError, MB_OK, this);
    m_status->clear();
    EnableControls(true);
}

} // namespace EMAP
