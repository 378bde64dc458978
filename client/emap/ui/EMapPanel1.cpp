/*
 * Fills a dialog embedded in the map editor with the channels of one server slot and turns a mouse
 * drag from that list into a new object on the current plan. Create hands over the document and
 * the views and loads the icons. After that a slot change runs through EvaluateSlot, which
 * rebuilds the channel list and then shows either it or a message. Mouse events of the list pass
 * through eventFilter, which drives BeginDrag, DragMove and Drop, tied together by m_bDragging and
 * the stored slot, category and channel.
 */
#include "client/emap/ui/EMapPanel1.h"

#include "client/emap/EMapDoc.h"
#include "client/emap/EMapFiles.h"
#include "client/emap/EMapItem.h"
#include "client/emap/EMapModel.h"
#include "client/emap/ui/EMapCtrl.h"
#include "client/emap/ui/EMapTreeCtrl.h"
#include "client/emap/ui/EMapUi.h"
#include "controls/ControlIds.h"
#include "controls/Theme.h"
#include "framework/ResourceText.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

#include <cstdio>

namespace EMAP {
namespace {

// Each list entry keeps its channel in the high 16 bits and its category in the low 16 under this
// role: channel 5 of category 2 is 0x00050002. Headings carry kCategoryEntry as the channel, so
// the range checks on the channel turn them away.
constexpr int kEntryRole = Qt::UserRole + 1;

// One heading of the list: its text resource, the letter before the channel numbers, the category
// passed to the connection, and the icon type used as an index into m_icons.
struct Category {
    UINT text;
    const char* prefix;
    int category;
    int icon;
};
// In the order of the list.
constexpr Category kCategories[4] = {
    {emap_ui_text::kCameras, "C", kCategoryCamera, 2},
    {emap_ui_text::kSounds, "S", kCategorySound, 9},
    {emap_ui_text::kOutputs, "O", kCategoryOutput, 12},
    {emap_ui_text::kInputs, "I", kCategoryInput, 10},
};

// Resource texts and messages use CR LF, the label wants LF alone. Only a CR directly before an LF
// is dropped; a lone CR stays.
QString Lines(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return QString::fromStdString(out);
}

} // namespace

CEMapPanel1::CEMapPanel1()
{
    setObjectName("EMapPanel");
    m_servers = new QComboBox(this);
    SetDlgCtrlID(m_servers, 1524);
    m_channels = new QTreeWidget(this);
    SetDlgCtrlID(m_channels, 1037);
    m_channels->setHeaderHidden(true);
    m_channels->setIconSize(QSize(16, 16));
    m_channels->setExpandsOnDoubleClick(false);
    // A scroll area receives its mouse events on the viewport, so the filter has to sit there and
    // not on the tree itself.
    m_channels->viewport()->installEventFilter(this);
    m_message = new QLabel(this);
    SetDlgCtrlID(m_message, 1667);
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_message->setWordWrap(true);
    m_add = new CCustomButton(this);
    SetDlgCtrlID(m_add, 1039);
    m_add->setText("Add the server to the e-map");
    connect(m_add, &QAbstractButton::clicked, this, &CEMapPanel1::OnAddServer);
    connect(m_servers, &QComboBox::currentIndexChanged, this, [this](int) { EvaluateSlot(); });
    connect(m_channels, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* entry, int) { OnDoubleClick(entry); });
}

CEMapPanel1::~CEMapPanel1()
{
    // The drag picture has no parent, so Qt does not delete it with the panel; outside a drag the
    // pointer is null and the delete does nothing.
    delete m_dragImage;
}

BOOL CEMapPanel1::Create(QWidget* parent, const CEMapFiles* files, CEMapDoc* doc, CEMapCtrl* canvas,
                         CEMapTreeCtrl* tree)
{
    m_pFiles = files;
    m_pDoc = doc;
    m_pCanvas = canvas;
    m_pTree = tree;
    m_pModel = doc ? doc->GetModel() : nullptr;
    // Qt::Widget turns the dialog into an ordinary child of the editor instead of a window.
    // Changing the parent also hides a widget, hence the show() at the end.
    setParent(parent, Qt::Widget);
    if (files) {
        for (int mark = 0; mark < 2; ++mark)
            for (int state = 0; state < 2; ++state)
                for (int type = 0; type < 14; ++type) {
                    QImage image;
                    files->LoadSmallIcon(type, state, mark ? TRUE : FALSE, image);
                    // The index runs over 14 types, 2 states and 2 marks: type 2 in state 1
                    // without a mark is 2 + 14 = 16, the last one is 13 + 14 + 28 = 55. A picture
                    // that did not load leaves its icon empty.
                    if (!image.isNull())
                        m_icons[static_cast<size_t>(type + 14 * state + 28 * mark)] = QIcon(QPixmap::fromImage(image));
                }
    }
    QPalette palette = m_channels->palette();
    palette.setColor(QPalette::Base, ToQColor(ThemeColor(0)));
    palette.setColor(QPalette::Text, ToQColor(ThemeColor(1)));
    m_channels->setPalette(palette);
    // Comes after the icons are loaded, because it ends in RefreshChannels, which copies them into
    // the entries.
    RefreshServers();
    Layout();
    show();
    return TRUE;
}

void CEMapPanel1::resizeEvent(QResizeEvent* event)
{
    CBaseDialog::resizeEvent(event);
    Layout();
}

void CEMapPanel1::Layout()
{
    const int w = width();
    const int h = height();
    m_servers->setGeometry(0, 0, w, m_servers->sizeHint().height());
    // List and message share one rectangle, since only one of them is shown at a time. It starts
    // 25 pixels down and ends 30 above the bottom, which leaves a gap of 5 over the button.
    m_channels->setGeometry(0, 25, w, std::max(0, h - 55));
    m_message->setGeometry(0, 25, w, std::max(0, h - 55));
    m_add->setGeometry(0, h - 25, w, 25);
}

void CEMapPanel1::RefreshServers()
{
    // clear() loses the selection, so the index is read first; an empty box gives -1, which
    // becomes slot 0.
    const int keep = std::max(0, m_servers->currentIndex());
    // Clearing and refilling the box would fire currentIndexChanged and evaluate half-built lists.
    // With the signals blocked, the slot is evaluated once, by the call at the end.
    const QSignalBlocker block(m_servers);
    m_servers->clear();
    for (int i = 0; i < kConnectionSlots; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%02d ", i + 1);
        std::string text = number;
        if (m_pModel && m_pModel->GetConn(i).HasDocGuid())
            text += m_pDoc->GetServerName(i);
        else
            text += LoadResourceText(emap_ui_text::kNotDefined);
        m_servers->addItem(QString::fromStdString(text));
    }
    m_servers->setCurrentIndex(keep);
    EvaluateSlot();
}

void CEMapPanel1::SelectSlot(int slot)
{
    m_servers->setCurrentIndex(slot);
    // The box signals only a real change of index; this call also refreshes the panel when the
    // slot was already selected.
    EvaluateSlot();
}

// Swaps the channel list for a message. m_messageText keeps the text with its CR LF pairs, the
// label gets the converted one.
void CEMapPanel1::ShowMessage(const std::string& text, bool addButton)
{
    m_messageText = text;
    m_message->setText(Lines(text));
    m_channels->hide();
    m_message->show();
    m_add->setVisible(addButton);
}

void CEMapPanel1::EvaluateSlot()
{
    m_nSlot = std::clamp(m_servers->currentIndex(), 0, kConnectionSlots - 1);
    // The list is rebuilt even when a message will cover it. Without a model it ends up empty and
    // the method stops there.
    RefreshChannels();
    if (!m_pModel || !m_pDoc)
        return;
    const CEMapModelConn& conn = m_pModel->GetConn(m_nSlot);
    const bool docGuid = !(m_pDoc->GetServerGuid(m_nSlot) == GUID_NULL);
    const std::string lines = "\r\n\r\n\r\n\r\n";
    // The order of the tests matters: a missing connection comes first, then a connected server
    // that differs from the one the document names. The third branch is thus reached only in sync,
    // and the last one only when the document has no server for this slot.
    if (!conn.IsConnected()) {
        ShowMessage(lines + LoadResourceText(emap_ui_text::kServerNotConnected), false);
    } else if (!conn.IsInSync() && docGuid) {
        ShowMessage(lines + conn.GetServerName() + "\r\n\r\n" + LoadResourceText(emap_ui_text::kServerDifferent), true);
    } else if (docGuid) {
        m_messageText.clear();
        m_channels->show();
        m_message->hide();
        m_add->hide();
    } else {
        ShowMessage(lines + conn.GetServerName() + "\r\n\r\n" + LoadResourceText(emap_ui_text::kServerAdd), true);
    }
}

void CEMapPanel1::OnAddServer()
{
    if (!m_pModel || !m_pDoc)
        return;
    const CEMapModelConn& conn = m_pModel->GetConn(m_nSlot);
    // Remembered before the document goes inactive and set again afterwards, so that the operator
    // stays on the same plan.
    CEMapItemNode* current = m_pDoc->GetCurrent();
    m_pDoc->SetActive(FALSE);
    m_pDoc->SetServerName(m_nSlot, conn.GetServerName());
    m_pDoc->SetServerGuid(m_nSlot, conn.GetServerGuid());
    m_pDoc->SetActive(TRUE);
    if (current)
        m_pDoc->SetCurrent(current);
    // Puts the new name into the slot list and evaluates the slot again, before the message box
    // waits for the operator.
    RefreshServers();
    EMapMessageBox(emap_ui_text::kServerAdded, MB_OK, this);
}

// Searches the built list for the packed value, so a channel the server does not report as present
// gives null.
QTreeWidgetItem* CEMapPanel1::ChannelEntry(int category, int channel) const
{
    const DWORD data = (static_cast<DWORD>(channel) << 16) | static_cast<DWORD>(category);
    for (int c = 0; c < m_channels->topLevelItemCount(); ++c) {
        QTreeWidgetItem* top = m_channels->topLevelItem(c);
        for (int i = 0; i < top->childCount(); ++i)
            if (top->child(i)->data(0, kEntryRole).toUInt() == data)
                return top->child(i);
    }
    return nullptr;
}

void CEMapPanel1::RefreshChannels()
{
    // The open or closed state of the headings is saved before clear() deletes them, and given
    // back below. An empty list saves nothing, so the last known state survives a refresh without
    // a model.
    for (int c = 0; c < m_channels->topLevelItemCount() && c < 4; ++c)
        m_expanded[static_cast<size_t>(c)] = m_channels->topLevelItem(c)->isExpanded();
    m_channels->clear();
    if (!m_pModel)
        return;
    const CEMapModelConn& conn = m_pModel->GetConn(m_nSlot);
    for (size_t c = 0; c < 4; ++c) {
        const Category& cat = kCategories[c];
        auto* top = new QTreeWidgetItem(m_channels);
        top->setText(0, QString::fromStdString(LoadResourceText(cat.text)));
        top->setData(0, kEntryRole, (kCategoryEntry << 16) | static_cast<DWORD>(cat.category));
        QFont font = top->font(0);
        font.setBold(true);
        top->setFont(0, font);
        top->setIcon(0, m_icons[static_cast<size_t>(cat.icon)]);
        for (int ch = 0; ch < kItemsPerCategory; ++ch) {
            if (!(conn.GetState(cat.category, ch) & kStatePresent))
                continue;
            char label[300];
            // Channels count from 0 inside and from 1 on screen: camera channel 0 reads "C1" and
            // its name. The text is limited to the size of the buffer.
            std::snprintf(label, sizeof label, "%s%d %s", cat.prefix, ch + 1, conn.GetName(cat.category, ch).c_str());
            auto* entry = new QTreeWidgetItem(top);
            entry->setText(0, QString::fromStdString(label));
            entry->setData(0, kEntryRole, (static_cast<DWORD>(ch) << 16) | static_cast<DWORD>(cat.category));
            const bool placed = conn.GetObject(cat.category, ch) != nullptr;
            // State 1 icons lie 14 places after those of state 0, so a camera already on the map
            // takes icon 16 instead of 2.
            entry->setIcon(0, m_icons[static_cast<size_t>(cat.icon + (placed ? 14 : 0))]);
        }
        top->setExpanded(m_expanded[c]);
    }
}

// Returns false, and leaves the drag state alone, for no entry, a heading or a channel already on
// the map. Otherwise slot, category and channel are copied, so the later steps need neither the
// entry nor the current selection.
bool CEMapPanel1::BeginDrag(QTreeWidgetItem* entry)
{
    if (!entry || !m_pModel)
        return false;
    const DWORD data = entry->data(0, kEntryRole).toUInt();
    const int category = static_cast<int>(data & 0xFFFF);
    const int channel = static_cast<int>(data >> 16);
    if (category >= 4 || channel >= kItemsPerCategory)
        return false;
    if (m_pModel->GetConn(m_nSlot).GetObject(category, channel))
        return false;
    m_dragSlot = m_nSlot;
    m_dragCategory = category;
    m_dragChannel = channel;
    m_bDragging = true;
    delete m_dragImage;
    m_dragImage = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    // The picture lies under the cursor and must let the mouse through to what is below.
    m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dragImage->setPixmap(entry->icon(0).pixmap(16, 16));
    m_dragImage->adjustSize();
    return true;
}

void CEMapPanel1::DragMove(QPoint global)
{
    if (!m_bDragging)
        return;
    if (m_dragImage) {
        m_dragImage->move(global);
        m_dragImage->show();
    }
    if (!m_pCanvas)
        return;
    const QPoint local = m_pCanvas->viewport()->mapFromGlobal(global);
    const POINT map = m_pCanvas->ClientToMap(POINT{local.x(), local.y()});
    // The marker is 32 by 32 in map units around the cursor: map point (100, 50) gives 84, 34 to
    // 116, 66.
    m_pCanvas->SetHighlightRect(RECT{map.x - 16, map.y - 16, map.x + 16, map.y + 16});
}

void CEMapPanel1::Drop(QPoint global)
{
    if (!m_bDragging)
        return;
    // The drag is over whatever follows, so flag, picture and marker are cleared before the
    // position is checked.
    m_bDragging = false;
    delete m_dragImage;
    m_dragImage = nullptr;
    if (!m_pCanvas)
        return;
    m_pCanvas->SetHighlightRect(RECT{});
    const QPoint local = m_pCanvas->viewport()->mapFromGlobal(global);
    if (!m_pCanvas->viewport()->rect().contains(local))
        return; // a drop outside the canvas adds nothing
    AddObject(m_dragSlot, m_dragCategory, m_dragChannel, m_pCanvas->ClientToMap(POINT{local.x(), local.y()}));
    // The channel now has an object, so the rebuilt entry shows the second icon and refuses
    // another drag.
    RefreshChannels();
}

CEMapItemObject* CEMapPanel1::AddObject(int slot, int category, int channel, POINT mapPoint)
{
    if (!m_pDoc)
        return nullptr;
    CEMapItemNode* current = m_pDoc->GetCurrent() ? m_pDoc->GetCurrent() : m_pDoc->GetRoot();
    m_pDoc->SetActive(FALSE);
    auto object = std::make_unique<CEMapItemObject>(slot, category, channel);
    // The move below hands the object to its node and empties the unique_ptr; this plain pointer
    // serves for selecting and as the result, and does not own the object.
    CEMapItemObject* raw = object.get();
    raw->SetPosition(mapPoint);
    current->AddChild(std::move(object));
    m_pDoc->SetActive(TRUE);
    // The current plan is set before the selection, so canvas and tree select the object with its
    // own plan current.
    m_pDoc->SetCurrent(current);
    if (m_pCanvas)
        m_pCanvas->SelectItem(raw, TRUE, 2);
    if (m_pTree)
        m_pTree->SelectItem(raw);
    return raw;
}

// The counterpart of the drag, for channels that are already placed: opens the plan that holds the
// object and selects it there. Channels not yet on the map and headings do nothing.
void CEMapPanel1::OnDoubleClick(QTreeWidgetItem* entry)
{
    if (!entry || !m_pModel || !m_pDoc)
        return;
    const DWORD data = entry->data(0, kEntryRole).toUInt();
    const int category = static_cast<int>(data & 0xFFFF);
    const int channel = static_cast<int>(data >> 16);
    if (category >= 4 || channel >= kItemsPerCategory)
        return;
    CEMapItemObject* object = m_pModel->GetConn(m_nSlot).GetObject(category, channel);
    if (!object)
        return;
    if (object->GetParent())
        m_pDoc->SetCurrent(object->GetParent());
    if (m_pCanvas)
        m_pCanvas->SelectItem(object, TRUE, 10);
    if (m_pTree)
        m_pTree->SelectItem(object);
}

bool CEMapPanel1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_channels->viewport())
        return CBaseDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_bPressed = true;
            m_pressPoint = mouse->position().toPoint();
            // Null over empty space, which BeginDrag refuses. The press itself goes on to the
            // list, so normal selection still works.
            m_pPressed = m_channels->itemAt(m_pressPoint);
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = mouse->position().toPoint();
        if (m_bDragging) {
            DragMove(m_channels->viewport()->mapToGlobal(p));
            return true;
        }
        // A drag starts once the path reaches Qt's drag distance, counted as horizontal plus
        // vertical: 6 right and 4 down make 10. The press flag is cleared at the first try, so a
        // refused entry is not tried again until the next press.
        if (m_bPressed && (mouse->buttons() & Qt::LeftButton) &&
            (p - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            m_bPressed = false;
            if (BeginDrag(m_pPressed)) {
                DragMove(m_channels->viewport()->mapToGlobal(p));
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_bPressed = false;
        if (m_bDragging && mouse->button() == Qt::LeftButton) {
            // Global coordinates let Drop compare the point with the canvas, although the event
            // belongs to the list.
            Drop(m_channels->viewport()->mapToGlobal(mouse->position().toPoint()));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CBaseDialog::eventFilter(watched, event);
}

} // namespace EMAP
