/*
 * Lets the user browse, filter, open and delete the photos of one folder in a modeless window. The
 * handlers for searching, cameras and months end in Refresh, which copies the controls into
 * m_filter, runs the query and gives the list new entries. Opening and deleting turn the selected
 * entry back into a photo item and use the folder held by the list. Showing the window starts a
 * timer whose ticks poll the folder and refresh on a change. The timer, the modal boxes and the
 * handlers share one thread, so m_refreshing and m_watching decide what a tick may do.
 */
#include "client/ui/dialogs/photos/PanelPhotos.h"

#include "client/core/PhotoSettings.h"
#include "client/ui/dialogs/photos/PhotoDlg.h"
#include "client/ui/dialogs/photos/PhotoResources.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/CustomList.h"
#include "controls/MaskDlg.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "framework/DateTimeText.h"
#include "framework/SystemFileTime.h"
#include "framework/WndPlacement.h"
#include "platform/base/Errors.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sync/Wait.h"
#include "platform/sys/ChangeNotification.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/QtText.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>

#include <vector>

namespace {

// Together with EntryFromItem this must lose nothing in either direction: the item rebuilt here
// from a tile is what the load, exists and delete calls receive. A field added to one converter
// belongs in the other too.
UPHOTO_ITEM ItemFromEntry(const CPhotoListEntry& entry)
{
    UPHOTO_ITEM item;
    item.camera = entry.camera;
    item.text = entry.name;
    item.time = static_cast<INT64>(FileTimeToU64(entry.time));
    item.fileName = entry.fileName;
    return item;
}

CPhotoListEntry EntryFromItem(const UPHOTO_ITEM& item)
{
    return CPhotoListEntry{item.camera, item.text, U64ToFileTime(static_cast<ULONGLONG>(item.time)), item.fileName};
}

// Callback the list is given for its thumbnails. It uses nothing of the panel, just the folder and
// entry passed in; a thumbnail that cannot be loaded gives a null image.
QImage LoadThumbnailImage(const std::string& folder, const CPhotoListEntry& entry)
{
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    if (!LoadThumbnail(folder, ItemFromEntry(entry), header, bits))
        return QImage();
    // The copy owns its pixels, so the returned image does not depend on bits, which is freed on
    // return.
    return ImageFromDib(&header, bits.data()).copy();
}

CCustomButton* MakeButton(QWidget* parent, UINT id, UINT iconId)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->SetIcon(1, iconId, TRUE);
    // Dialog buttons take Enter when they have the focus unless this is off. With it off, Enter
    // stays with the one button made default, Search.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CPanelPhotos::CPanelPhotos(CPhotoSettings* settings, QWidget* parent)
    : CBaseDialog(IDD_PANEL_PHOTOS, parent), m_settings(settings), m_changeHandle(INVALID_HANDLE_VALUE)
{
    // A resizable tool window with the system's caption.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setSizeGripEnabled(false);
    // The size is given in dialog units and converted to pixels. Layout tolerates a resize that
    // comes before the list exists.
    resize(ToQRect(MapDialogRect(RECT{0, 0, 437, 302})).size());
    SetTitle(std::string(), 0);
    setWindowTitle(LoadResourceQText(photo_text::kPanelTitle));

    // The filter starts at the current month in local time; the day is fetched because the call
    // returns it, and is not used.
    int year = 0, month = 0, day = 0;
    FileTimeToDate(static_cast<ULONGLONG>(GetLocalFileTime()), year, month, day);
    m_filter.SetYearMonth(year, month);

    m_list = new CCustomList(this);
    SetDlgCtrlID(m_list, IDC_PHOTOS_LIST);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The notice comes back through OnMessage, which calls OnDeletePhoto.
    m_list->SetNotifyMessage(kDeleteMessage);
    m_list->SetTileBitmap(IDB_PHOTO_TILE);
    m_list->SetThumbnailLoader(&LoadThumbnailImage);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OnOpenPhoto(); });

    m_searchEdit = new QLineEdit(this);
    SetDlgCtrlID(m_searchEdit, IDC_PHOTOS_TEXT);
    m_monthLabel = new QLabel(this);
    SetDlgCtrlID(m_monthLabel, IDC_PHOTOS_MONTH_LABEL);
    m_monthLabel->setTextFormat(Qt::PlainText);
    m_monthLabel->setAlignment(Qt::AlignCenter);

    m_searchButton = MakeButton(this, IDC_PHOTOS_SEARCH, IDI_PHOTO_SEARCH);
    m_searchButton->setText(QStringLiteral("Search"));
    m_searchButton->setDefault(true);
    m_cameraButton = MakeButton(this, IDC_PHOTOS_CAMERAS, IDI_PHOTO_CAMERAS);
    m_nextMonthButton = MakeButton(this, IDC_PHOTOS_NEXT_MONTH, IDI_PHOTO_NEXT_MONTH);
    m_prevMonthButton = MakeButton(this, IDC_PHOTOS_PREVIOUS_MONTH, IDI_PHOTO_PREVIOUS_MONTH);
    m_monthButton = MakeButton(this, IDC_PHOTOS_MONTH, IDI_PHOTO_MONTH);
    // The button must be checked before UpdateMonthControls below reads it; this is what makes the
    // panel start limited to one month.
    m_monthButton->SetToggleMode(TRUE);
    m_monthButton->SetCheck(TRUE);
    m_cameraButton->SetTooltipTextById(photo_text::kSelectCameras);
    m_monthButton->SetTooltipTextById(photo_text::kOneMonth);
    m_nextMonthButton->SetTooltipTextById(photo_text::kNextMonth);
    m_prevMonthButton->SetTooltipTextById(photo_text::kPreviousMonth);
    connect(m_searchButton, &QAbstractButton::clicked, this, &CPanelPhotos::OnSearch);
    connect(m_cameraButton, &QAbstractButton::clicked, this, &CPanelPhotos::OnCameras);
    connect(m_nextMonthButton, &QAbstractButton::clicked, this, &CPanelPhotos::OnNextMonth);
    connect(m_prevMonthButton, &QAbstractButton::clicked, this, &CPanelPhotos::OnPreviousMonth);
    connect(m_monthButton, &QAbstractButton::clicked, this, &CPanelPhotos::OnMonthButton);

    // Also runs the first Refresh, so the list, the search field, the label and the month buttons
    // must all exist by now.
    UpdateMonthControls();
    SetEditTextMargins(m_searchEdit);
    SetFrameLines(FALSE);
    // The stored placement replaces the default size set above, and Layout follows so that the
    // controls fit the final size.
    CWndPlacement(this).LoadFromRegistry(kPlacementKey);
    Layout();
}

CPanelPhotos::~CPanelPhotos()
{
    // The timer and the change handle go first, while the window they belong to still exists.
    StopWatching();
    CWndPlacement(this).SaveToRegistry(kPlacementKey);
}

int CPanelPhotos::GetSelectedIndex() const
{
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void CPanelPhotos::Refresh()
{
    // A nested call returns at once and is not queued.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const std::string folder = m_settings ? m_settings->GetFolder() : std::string();
    // Folder, text and month switch are read from their sources at each refresh, so handlers need
    // to store just the year and month or the camera mask in m_filter.
    m_filter.folder = folder;
    m_filter.text = QStringToAnsi(m_searchEdit->text());
    m_filter.dateFilter = m_monthButton->IsChecked() != FALSE;
    // Opening and deleting read the folder back from the list, so they act on the folder that was
    // listed even if the settings have changed since.
    m_list->SetFolder(folder);

    std::vector<UPHOTO_ITEM> photos;
    // The count is of every match, so the note tells "more than" exactly.
    const int total = folder.empty() ? 0 : m_filter.ListPhotos(photos, 0, kMaxListed);
    std::vector<CPhotoListEntry> entries;
    entries.reserve(photos.size());
    for (const UPHOTO_ITEM& item : photos)
        entries.push_back(EntryFromItem(item));
    m_list->SetEntries(entries);
    // With exactly 1000 matches no note appears; with 1001 it does. The entries are set before it,
    // so the list is already filled while the note is open, and m_refreshing stays set until it is
    // closed.
    if (total > kMaxListed)
        ShowMessageBox(LoadResourceText(photo_text::kTooManyPhotos), MB_OK, this);
    m_refreshing = false;
}

void CPanelPhotos::OnSearch()
{
    Refresh();
}

// Brings the month buttons and label in line with the toggle and the filter, then lists again;
// callers need no Refresh of their own.
void CPanelPhotos::UpdateMonthControls()
{
    const bool month = m_monthButton->IsChecked() != FALSE;
    m_nextMonthButton->setVisible(month);
    m_prevMonthButton->setVisible(month);
    m_monthLabel->setVisible(month);
    int year = 0, monthOfYear = 0;
    m_filter.GetYearMonth(year, monthOfYear);
    m_monthLabel->setText(AnsiToQString(FormatDateTimeLabel(year, monthOfYear, 1, 0, 0, 0, 1)));
    Refresh();
}

void CPanelPhotos::OnNextMonth()
{
    int year = 0, month = 0;
    m_filter.GetYearMonth(year, month);
    // December wraps into the next year: 12/2024 becomes 1/2025.
    if (month >= 12) {
        month = 1;
        ++year;
    } else {
        ++month;
    }
    m_filter.SetYearMonth(year, month);
    UpdateMonthControls();
}

void CPanelPhotos::OnPreviousMonth()
{
    int year = 0, month = 0;
    m_filter.GetYearMonth(year, month);
    // The reverse wrap: 1/2025 becomes 12/2024.
    if (month <= 1) {
        month = 12;
        --year;
    } else {
        --month;
    }
    m_filter.SetYearMonth(year, month);
    UpdateMonthControls();
}

// The click has already flipped the toggle. Year and month stay in m_filter while it is off, so
// switching it on again returns to the same month.
void CPanelPhotos::OnMonthButton()
{
    UpdateMonthControls();
}

void CPanelPhotos::OnCameras()
{
    // One empty name for each of the 32 bits of the camera mask.
    const std::vector<std::string> names(32);
    CMaskDlg dialog(m_filter.cameraMask, IDI_CAMERA_OFF, IDI_CAMERA_ON, names, FALSE, this);
    if (dialog.DoModal() != IDOK)
        return;
    // m_cameraMask starts with all bits set, and with that value the AND keeps the choice as it
    // is: 0x5 stays 0x5. Cancel leaves the filter and the list alone.
    m_filter.cameraMask = dialog.GetMask() & m_cameraMask;
    Refresh();
}

void CPanelPhotos::OnOpenPhoto()
{
    const int selected = GetSelectedIndex();
    if (selected < 0)
        return;
    const UPHOTO_ITEM item = ItemFromEntry(m_list->GetEntry(selected));
    const std::string folder = m_list->GetFolder();
    // The list follows the folder by polling, so a listed file may have been gone for up to a
    // tick.
    if (!PhotoExists(folder, item)) {
        ShowMessageBoxById(photo_text::kFileNotFound, MB_OK, this);
        return;
    }
    // Only a photo whose mark checked out is marked again when it is saved:
    // one that failed the check must not come out with a fresh, valid mark.
    const DWORD markValue = GetProgramPhotoMarkValue();
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    // A zero mark value skips the checked load. If the checked load succeeds, the second one is
    // not run and header and bits keep its result; otherwise the photo is loaded again without a
    // check, and failing that too means it cannot be read.
    const bool marked = markValue != 0 && LoadPhoto(folder, item, header, bits, markValue);
    if (!marked && !LoadPhoto(folder, item, header, bits, 0)) {
        ShowMessageBoxById(photo_text::kBadFormat, MB_OK, this);
        return;
    }
    // The viewer keeps pointers to header and bits; both locals stay alive because DoModal returns
    // after the viewer has closed.
    CPhotoDlg viewer(item.camera, std::string(), item.time, &header, bits.data(), m_settings, this);
    viewer.SetMarkValue(marked ? markValue : 0);
    viewer.SetStatusText(LoadResourceText(marked ? photo_text::kMarkOk : photo_text::kNoMark));
    viewer.DoModal();
}

void CPanelPhotos::OnDeletePhoto()
{
    const int selected = GetSelectedIndex();
    if (selected < 0)
        return;
    // Copied before the question is asked: a watch tick may refresh the list while the box is
    // open, and the row could then hold another photo.
    const UPHOTO_ITEM item = ItemFromEntry(m_list->GetEntry(selected));
    if (m_confirmDelete && ShowMessageBox(LoadResourceText(photo_text::kRemoveSelected), MB_YESNO, this) != IDYES)
        return;
    DeletePhoto(m_list->GetFolder(), item);
    // Lists what is really in the folder, so a photo that is still there stays visible.
    Refresh();
}

LRESULT CPanelPhotos::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kDeleteMessage) {
        OnDeletePhoto();
        return 0;
    }
    // Timers with another id go on to the base class.
    if (message == WM_TIMER && wParam == kWatchTimerId) {
        OnWatchTimer();
        return 0;
    }
    return CBaseDialog::OnMessage(message, wParam, lParam);
}

void CPanelPhotos::showEvent(QShowEvent* event)
{
    CBaseDialog::showEvent(event);
    if (event->spontaneous())
        return;  // the window system restoring it, not a show
    Refresh();
    StartWatching();
}

void CPanelPhotos::StartWatching()
{
    // Hiding and showing the panel within one tick finds the watch still running, and it is kept.
    if (m_watching)
        return;
    m_watching = true;
    SetTimer(GetSafeHwnd(), kWatchTimerId, kWatchMs, nullptr);
    OpenWatch(m_settings ? m_settings->GetFolder() : std::string());
}

// Called by a tick that finds the window hidden and by the destructor; a second call does nothing.
void CPanelPhotos::StopWatching()
{
    if (!m_watching)
        return;
    KillTimer(GetSafeHwnd(), kWatchTimerId);
    CloseWatch();
    m_watching = false;
}

void CPanelPhotos::OpenWatch(const std::string& folder)
{
    CloseWatch();
    // Stored even if opening fails, so that the next tick can tell a new folder from another try
    // at the same one. The notification covers files created, deleted or renamed directly in this
    // folder, not in its subfolders.
    m_watchedFolder = folder;
    if (!folder.empty())
        m_changeHandle = FindFirstChangeNotificationA(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
}

void CPanelPhotos::CloseWatch()
{
    if (m_changeHandle != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(m_changeHandle);
    // Resetting the handle keeps a repeated call from closing it twice and tells OnWatchTimer that
    // no watch is open.
    m_changeHandle = INVALID_HANDLE_VALUE;
}

void CPanelPhotos::OnWatchTimer()
{
    if (!m_watching)
        return;
    if (!isVisible()) {
        StopWatching();
        return;
    }
    if (m_refreshing)
        return;  // the signal stays set for the next tick
    const std::string folder = m_settings ? m_settings->GetFolder() : std::string();
    if (folder != m_watchedFolder || m_changeHandle == INVALID_HANDLE_VALUE) {
        // Another folder in the settings, or one that did not exist when
        // the watch was tried: what is there now was never listed.
        const bool moved = folder != m_watchedFolder;
        // OpenWatch overwrites m_watchedFolder, which is why moved is worked out first. A new
        // folder is listed even if it cannot be watched, so the old photos disappear; the same
        // missing folder is tried at each tick but listed once it opens.
        OpenWatch(folder);
        if (moved || m_changeHandle != INVALID_HANDLE_VALUE)
            Refresh();
        return;
    }
    // The zero timeout only tests the signal and does not block the window. Rearming before the
    // refresh lets a change made during the listing show at the next tick.
    if (WaitForSingleObject(m_changeHandle, 0) == WAIT_OBJECT_0) {
        FindNextChangeNotification(m_changeHandle);
        Refresh();
    }
}

void CPanelPhotos::resizeEvent(QResizeEvent* event)
{
    CBaseDialog::resizeEvent(event);
    Layout();
}

void CPanelPhotos::Layout()
{
    if (!m_list)
        return;
    // R and B lie one past the last usable pixel, while QRect's corner points are inclusive, hence
    // the -1 below. At 600 x 400, R is 595 and B is 395: the list covers x 5 to 594 and y 5 to
    // 364, and the search field starts at y 370.
    const int L = 5, T = 5, R = width() - 5, B = height() - 5;
    m_list->setGeometry(QRect(QPoint(L, T), QPoint(R - 1, B - 30 - 1)));
    m_cameraButton->setGeometry(L, B - 26, 29, 27);
    m_searchEdit->setGeometry(L + 30, B - 25, 195, 25);
    m_searchButton->setGeometry(L + 230, B - 25, 120, 25);
    // The month controls are placed from the right edge and so move with it, while the search
    // controls keep to the left.
    m_prevMonthButton->setGeometry(R - 150, B - 25, 25, 25);
    m_monthLabel->setGeometry(R - 125, B - 25, 65, 25);
    m_nextMonthButton->setGeometry(R - 60, B - 25, 25, 25);
    m_monthButton->setGeometry(R - 25, B - 25, 25, 25);
    SetEditTextMargins(m_searchEdit);
}

void CPanelPhotos::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    dc.FillSolidRect(RECT{0, 0, width(), height()}, ThemeColor(0));
    DrawFrame(dc);
}
