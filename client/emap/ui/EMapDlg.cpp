#include "client/emap/ui/EMapDlg.h"

#include "client/emap/EMapDoc.h"
#include "client/emap/EMapExt.h"
#include "client/emap/EMapFiles.h"
#include "client/emap/EMapWndSettings.h"
#include "client/emap/ui/EMapImportDlg.h"
#include "client/emap/ui/EMapSettDlg.h"
#include "client/emap/ui/EMapUi.h"
#include "controls/ControlIds.h"
#include "controls/ResourceText.h"
#include "framework/ResourceText.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/DialogUnits.h"

#include <QCursor>

namespace EMAP {
namespace {

constexpr UINT kIconEMap = 10154;
constexpr UINT kIconMaximize = 10158;
constexpr UINT kIconRestore = 12253;
constexpr UINT kIdsOk = 454;
constexpr UINT kIdsCancel = 453;

QRect Dlu(int x, int y, int w, int h)
{
    return ToQRect(MapDialogRect(RECT{x, y, x + w, y + h}));
}

CCustomButton* MakeButton(QWidget* parent, UINT id, const QRect& where, const QString& text)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(text);
    return button;
}

int IndexInParent(const CEMapItem* item)
{
    const CEMapItemNode* parent = item->GetParent();
    for (int i = 0; parent && i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i) == item)
            return i;
    return -1;
}

std::string JoinPath(const std::string& folder, const char* name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

std::vector<EMapMenuEntry> BuildEditorMenu(bool withItem)
{
    std::vector<EMapMenuEntry> menu = {
        {0,
         "Add new e-map",
         {{kCmdEmptyMap, "Empty e-map ...", {}},
          {kCmdImportServer, "Import from server ...", {}},
          {kCmdImportFile, "Import from file ...", {}}}},
        {},
        {kCmdRaise, "Raise item", {}},
        {kCmdLower, "Lower item", {}},
        {},
        {kCmdDelete, "Delete item", {}},
        {},
        {kCmdProperties, "Properties ...", {}},
    };
    if (withItem) {
        menu.erase(menu.begin());
    } else {
        std::erase_if(menu, [](const EMapMenuEntry& e) {
            return e.command == kCmdRaise || e.command == kCmdLower || e.command == kCmdDelete;
        });
    }
    TidySeparators(menu);
    return menu;
}

void TidySeparators(std::vector<EMapMenuEntry>& entries)
{
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        if (!entries[static_cast<size_t>(i)].IsSeparator())
            continue;
        const bool next = i + 1 < static_cast<int>(entries.size()) && entries[static_cast<size_t>(i) + 1].IsSeparator();
        if (i == 0 || next)
            entries.erase(entries.begin() + i);
    }
}

CEMapDlg::CEMapDlg(CEMapDoc* doc, CEMapWndSettings* settings, CEMapFiles* files, IEMapLayoutPictures* pictures,
                   QWidget* parent)
    : CBaseDialog(kTemplate, parent), m_pDoc(doc), m_pPictures(pictures), m_pFiles(files), m_pSettings(settings)
{
    SetTitle(LoadResourceText(emap_ui_text::kEditorTitle), kIconEMap);
    resize(Dlu(0, 0, 531, 359).size());
    m_topFrame = new QGroupBox(this);
    SetDlgCtrlID(m_topFrame, 15002);
    m_editorFrame = new QGroupBox("Editor", this);
    SetDlgCtrlID(m_editorFrame, 15001);
    m_noEdit = new QCheckBox("Do not edit e-maps. Always load e-maps from remote server.", this);
    SetDlgCtrlID(m_noEdit, kIdNoEdit);
    m_noEdit->setGeometry(Dlu(33, 25, 377, 10));
    m_hint = new QLabel("Press right mouse button over icons to see more edit options.", this);
    m_hint->setGeometry(Dlu(164, 44, 300, 8));

    m_panel.Create(this, files, doc, &m_canvas, &m_tree);
    m_ok = MakeButton(this, IDOK, Dlu(417, 337, 50, 14), LoadResourceQText(kIdsOk));
    m_cancel = MakeButton(this, IDCANCEL, Dlu(474, 337, 50, 14), LoadResourceQText(kIdsCancel));
    m_export = MakeButton(this, kIdExport, Dlu(409, 309, 115, 15), "Export e-maps ...");
    m_import = MakeButton(this, kIdImport, Dlu(292, 309, 115, 15), "Import e-maps ...");
    m_maximize = MakeButton(this, kIdMaximize, Dlu(503, 7, 21, 16), QString());
    m_maximize->SetIcons(kIconMaximize, kIconRestore, TRUE);
    m_layout = MakeButton(this, kIdLayout, Dlu(7, 337, 92, 14), "E-map layout ...");
    m_ok->setDefault(true);
    connect(m_ok, &QAbstractButton::clicked, this, &CEMapDlg::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &CEMapDlg::reject);
    connect(m_export, &QAbstractButton::clicked, this, &CEMapDlg::OnExport);
    connect(m_import, &QAbstractButton::clicked, this, &CEMapDlg::OnImport);
    connect(m_maximize, &QAbstractButton::clicked, this, &CEMapDlg::OnToggleMaximize);
    connect(m_layout, &QAbstractButton::clicked, this, [this] {
        CEMapSettDlg settingsDlg(this, m_pSettings, m_pPictures);
        EMapRunDialog(settingsDlg);
    });
    connect(m_noEdit, &QCheckBox::clicked, this, &CEMapDlg::OnNoEdit);

    m_tree.Create(this, files);
    m_tree.SetDocument(doc, TRUE);
    m_tree.SetNotifyTarget(GetSafeHwnd(), kTreeReport);
    m_tree.SetActionMode(FALSE);
    m_canvas.Create(this, files);
    m_canvas.SetDocument(doc, TRUE);
    m_canvas.SetNotifyTarget(GetSafeHwnd(), kCanvasReport);
    m_canvas.SetActionMode(FALSE);
    m_canvas.SetMoveMode(TRUE);

    m_noEdit->setChecked(m_pSettings && m_pSettings->GetAutomap());
    OnNoEdit();
    m_bCreated = true;
    Layout();
}

CEMapDlg::~CEMapDlg()
{
    m_tree.SetNotifyTarget(nullptr, 0);
    m_canvas.SetNotifyTarget(nullptr, 0);
    m_tree.SetDocument(nullptr, TRUE);
    m_canvas.SetDocument(nullptr, TRUE);
}

void CEMapDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialog::resizeEvent(event);
    Layout();
}

void CEMapDlg::Layout()
{
    if (!m_bCreated)
        return;
    const int w = width();
    const int h = height();
    const int half = (h - 105) / 2;
    m_topFrame->setGeometry(8, 22, w - 16, 46);
    m_editorFrame->setGeometry(8, 60, w - 16, h - 100);
    m_tree.setGeometry(16, 80, 230, std::max(0, half - 35));
    m_panel.setGeometry(16, 50 + half, 230, std::max(0, h - 53 - (50 + half)));
    m_canvas.setGeometry(253, 90, std::max(0, w - 269), std::max(0, h - 172));
    m_import->setGeometry(w - 318, h - 75, 150, 22);
    m_export->setGeometry(w - 163, h - 75, 147, 22);
    m_ok->move(w - 165, h - 30);
    m_cancel->move(w - 85, h - 30);
    m_maximize->move(w - 35, 1);
    m_layout->move(w - 158, 37);
}

void CEMapDlg::SelectAndHighlight(CEMapItem* item, BOOL centre, int ticks)
{
    m_tree.SelectItem(item);
    m_canvas.SelectItem(item, centre, ticks);
}

LRESULT CEMapDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* item = reinterpret_cast<CEMapItem*>(lParam);
    if (message == kCanvasReport) {
        if (wParam == CEMapCtrl::kReportClick) {
            m_tree.SelectItem(item);
        } else if (wParam == CEMapCtrl::kReportDoubleClick) {
            if (item && item->IsNode())
                m_pDoc->SetCurrent(static_cast<CEMapItemNode*>(item));
        } else if (wParam == CEMapCtrl::kReportRightClick) {
            if (item)
                SelectAndHighlight(item, FALSE, 2);
            OpenContextMenu(QCursor::pos(), item);
        }
    } else if (message == kTreeReport && item) {
        if (wParam == 0 || wParam == 2) {
            CEMapItemNode* map = item->IsNode() ? static_cast<CEMapItemNode*>(item) : item->GetParent();
            if (wParam == 0 && map)
                m_pDoc->SetCurrent(map);
            SelectAndHighlight(item, TRUE, 2);
            if (wParam == 2)
                OpenContextMenu(QCursor::pos(), item);
        }
    }
    return CBaseDialog::OnMessage(message, wParam, lParam);
}

void CEMapDlg::SetMenuTarget(CEMapItem* item, POINT canvasPoint)
{
    m_menuPoint = canvasPoint;
    m_pMenuItem = item ? item : m_pDoc->GetCurrent();
}

std::unique_ptr<QMenu> CEMapDlg::MakeMenu(CEMapItem* item)
{
    auto menu = std::make_unique<QMenu>(this);
    std::function<void(QMenu*, const std::vector<EMapMenuEntry>&)> fill = [&](QMenu* into,
                                                                            const std::vector<EMapMenuEntry>& list) {
        for (const EMapMenuEntry& e : list) {
            if (e.IsSeparator()) {
                into->addSeparator();
            } else if (!e.children.empty()) {
                fill(into->addMenu(QString::fromStdString(e.text)), e.children);
            } else {
                const UINT command = e.command;
                into->addAction(QString::fromStdString(e.text), this, [this, command] { OnCommand(command); });
            }
        }
    };
    fill(menu.get(), BuildEditorMenu(item != nullptr));
    return menu;
}

void CEMapDlg::OpenContextMenu(QPoint global, CEMapItem* item)
{
    const QPoint local = m_canvas.viewport()->mapFromGlobal(global);
    SetMenuTarget(item, POINT{local.x(), local.y()});
    std::unique_ptr<QMenu> menu = MakeMenu(item);
    menu->exec(global);
    m_pMenuItem = nullptr;
}

void CEMapDlg::OnCommand(UINT id)
{
    switch (id) {
    case kCmdEmptyMap:
        AddAtMenuPoint(std::make_unique<CEMapItemNode>());
        break;
    case kCmdImportServer:
        OnImportFromServer();
        break;
    case kCmdImportFile:
        OnImportFromFile();
        break;
    case kCmdRaise:
        OnRaiseLower(true);
        break;
    case kCmdLower:
        OnRaiseLower(false);
        break;
    case kCmdDelete:
        OnDelete();
        break;
    case kCmdProperties:
        OnProperties();
        break;
    default:
        break;
    }
    m_pMenuItem = nullptr;
}

void CEMapDlg::AddAtMenuPoint(std::unique_ptr<CEMapItem> item)
{
    CEMapItemNode* current = m_pDoc->GetCurrent() ? m_pDoc->GetCurrent() : m_pDoc->GetRoot();
    CEMapItem* raw = item.get();
    const POINT map = m_canvas.ClientToMap(m_menuPoint);
    m_pDoc->SetActive(FALSE);
    raw->SetPosition(map);
    current->AddChild(std::move(item));
    m_pDoc->SetActive(TRUE);
    m_pDoc->SetCurrent(current);
    SelectAndHighlight(raw, TRUE, 2);
}

void CEMapDlg::OnRaiseLower(bool raise)
{
    CEMapItem* item = m_pMenuItem;
    if (!item || item->IsRoot() || !item->GetParent())
        return;
    m_tree.SelectItem(item);
    CEMapItemNode* parent = item->GetParent();
    const int index = IndexInParent(item);
    m_pDoc->SetActive(FALSE);
    if (raise)
        parent->MoveChildTowardFront(index);
    else
        parent->MoveChildTowardEnd(index);
    m_pDoc->SetActive(TRUE);
    m_pDoc->SetCurrent(parent);
    SelectAndHighlight(item, TRUE, 2);
}

void CEMapDlg::OnDelete()
{
    CEMapItem* item = m_pMenuItem;
    if (!item)
        return;
    m_tree.SelectItem(item);
    if (item->IsRoot() || !item->GetParent())
        return;
    if (EMapMessageBox(emap_ui_text::kDeleteItem, MB_YESNO, this) != IDYES)
        return;
    CEMapItemNode* parent = item->GetParent();
    const int index = IndexInParent(item);
    m_pDoc->SetActive(FALSE);
    parent->RemoveChild(index);
    m_pDoc->SetActive(TRUE);
    m_pDoc->SetCurrent(parent);
    m_panel.RefreshChannels();
    m_tree.SelectItem(parent->GetChildCount() > 0 ? parent->GetChild(0) : parent);
}

void CEMapDlg::OnProperties()
{
    CEMapItem* item = m_pMenuItem;
    if (!item)
        return;
    int result = IDCANCEL;
    if (item->IsNode()) {
        CEMapItemSett2Dlg dlg(this, m_pFiles, static_cast<CEMapItemNode*>(item));
        result = EMapRunDialog(dlg);
    } else {
        CEMapItemSett1Dlg dlg(this, m_pFiles, static_cast<CEMapItemObject*>(item));
        result = EMapRunDialog(dlg);
    }
    if (result != IDOK)
        return;
    m_pDoc->SetActive(FALSE);
    m_pDoc->SetActive(TRUE);
    CEMapItemNode* map = item->IsNode() ? static_cast<CEMapItemNode*>(item) : item->GetParent();
    if (map)
        m_pDoc->SetCurrent(map);
    SelectAndHighlight(item, TRUE, 2);
}

void CEMapDlg::OnImportFromServer()
{
    CEMapDoc imported;
    CEMapImportDlg dlg(this, GetEMapExt(), &imported);
    if (EMapRunDialog(dlg) != IDOK)
        return;
    const int connection = dlg.GetConnection();
    if (dlg.GetReplace()) {
        m_pDoc->SetActive(FALSE);
        m_pDoc->CopyFrom(imported);
        m_pDoc->SetActive(TRUE);
    } else {
        AddAtMenuPoint(imported.TakeRoot());
    }
    if (CEMapModel::IsSlot(connection))
        BindServerSlot(connection);
    m_panel.RefreshServers();
}

void CEMapDlg::BindServerSlot(int connection)
{
    CEMapModel* model = m_pDoc->GetModel();
    if (!model)
        return;
    CEMapItemNode* current = m_pDoc->GetCurrent();
    const CEMapModelConn& conn = model->GetConn(connection);
    m_pDoc->SetActive(FALSE);
    m_pDoc->SetServerName(connection, conn.GetServerName());
    m_pDoc->SetServerGuid(connection, conn.GetServerGuid());
    m_pDoc->SetActive(TRUE);
    if (current)
        m_pDoc->SetCurrent(current);
}

void CEMapDlg::CopyPicturesFrom(const CEMapDoc& doc, const std::string& folder)
{
    std::vector<GUID> guids;
    CollectBackgroundIds(guids, doc);
    for (const GUID& guid : guids)
        m_pFiles->CopyImageFrom(guid, folder);
}

void CEMapDlg::OnImportFromFile()
{
    const std::string folder = BrowseForFolder();
    if (folder.empty())
        return;
    CEMapDoc loaded;
    if (!loaded.LoadFile(JoinPath(folder, kEMapFileName))) {
        EMapMessageBox(emap_ui_text::kLoadError, MB_OK, this);
        return;
    }
    // A sub-map from a folder keeps the connection numbers of its objects.
    std::vector<GUID> guids;
    CollectBackgroundIds(guids, loaded);
    AddAtMenuPoint(loaded.TakeRoot());
    for (const GUID& guid : guids)
        m_pFiles->CopyImageFrom(guid, folder);
}

void CEMapDlg::OnExport()
{
    const std::string folder = BrowseForFolder();
    if (folder.empty())
        return;
    if (!m_pDoc->SaveFile(JoinPath(folder, kEMapFileName)))
        EMapMessageBox(emap_ui_text::kSaveError, MB_OK, this);
    std::vector<GUID> guids;
    CollectBackgroundIds(guids, *m_pDoc);
    for (const GUID& guid : guids)
        m_pFiles->ExportImage(guid, folder);
}

void CEMapDlg::OnImport()
{
    const std::string folder = BrowseForFolder();
    if (folder.empty())
        return;
    // Read whole into a scratch document: a file that breaks off half-way
    // must not leave a half-read copy that OK would then commit.
    CEMapDoc scratch;
    if (!scratch.LoadFile(JoinPath(folder, kEMapFileName))) {
        EMapMessageBox(emap_ui_text::kLoadError, MB_OK, this);
        return;
    }
    m_pDoc->SetActive(FALSE);
    m_pDoc->CopyFrom(scratch);
    m_pDoc->SetActive(TRUE);
    CopyPicturesFrom(*m_pDoc, folder);
}

void CEMapDlg::OnNoEdit()
{
    const bool edit = !m_noEdit->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_export), static_cast<QWidget*>(m_import),
                       static_cast<QWidget*>(&m_canvas), static_cast<QWidget*>(&m_tree),
                       static_cast<QWidget*>(&m_panel)}) {
        w->setVisible(edit);
        w->setEnabled(edit);
    }
}

void CEMapDlg::OnToggleMaximize()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
    m_maximize->SetCheck(isMaximized() ? TRUE : FALSE);
    update();
}

void CEMapDlg::accept()
{
    if (m_pSettings)
        m_pSettings->SetAutomap(m_noEdit->isChecked() ? TRUE : FALSE);
    CBaseDialog::accept();
}

int RunEMapEditor(CEMapDoc& work, CEMapWndSettings& settings, CEMapFiles& files, IEMapLayoutPictures* pictures,
                  QWidget* parent)
{
    CEMapDlg dlg(&work, &settings, &files, pictures, parent);
    return dlg.DoModal();
}

} // namespace EMAP
