/*
 * Shows one picture in a modal viewer that can save or print it, with a small second dialog that
 * asks for the name. Compose builds m_frame from the caller's picture, and painting, saving and
 * printing all read m_frame, so the overlay box affects all three alike. Saving runs the name
 * dialog first, then makes a photo item from the typed text and the picture's own camera and time.
 * Folder, printer, scale and orientation are read from the settings at the moment of use, with
 * fallbacks when there are no settings.
 */
#include "client/ui/dialogs/photos/PhotoDlg.h"

#include "client/core/PhotoSettings.h"
#include "client/display/Photo.h"
#include "client/ui/dialogs/photos/PhotoResources.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/QtText.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

// Template 21007 in client pixels: the picture frame (4:3) below the
// caption tab, the status text under it, the overlay box and the buttons
// along the bottom.
constexpr int kViewerWidth = 500;
constexpr int kViewerHeight = 460;
// GetPictureRect derives the painted area from this rectangle, so changing it moves the picture as
// well; the rows below have fixed positions and must be moved by hand.
constexpr QRect kFrameRect{10, 36, 480, 362};
constexpr QRect kStatusRect{10, 402, 480, 18};
constexpr QRect kOverlayRect{10, 426, 230, 24};
constexpr QRect kSaveRect{252, 424, 76, 28};
constexpr QRect kPrintRect{333, 424, 76, 28};
constexpr QRect kCloseRect{414, 424, 76, 28};

// User text of the viewer's Close button.
constexpr UINT IDS_PHOTO_CLOSE = 455;

// Template 682 in client pixels.
constexpr int kNameWidth = 300;
constexpr int kNameHeight = 134;
constexpr QRect kNameEditRect{12, 40, 276, 24};
constexpr QRect kNoteRect{12, 70, 276, 18};
constexpr QRect kNameOkRect{132, 96, 76, 26};
constexpr QRect kNameCancelRect{212, 96, 76, 26};

CCustomButton* MakeButton(QWidget* parent, UINT id, const QRect& where)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    return button;
}

// The first "%s" of a user text replaced by the value; the value is never
// read as a format.
std::string ReplaceFirstPlaceholder(std::string text, const std::string& value)
{
    // Replaces the two characters of the first match and does not scan the result again: "a %s b
    // %s" with the value "x%s" gives "a x%s b %s". A text without the placeholder comes back
    // unchanged.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

}  // namespace

// ---------------------------------------------------------------- CPhotoNameDlg

CPhotoNameDlg::CPhotoNameDlg(QWidget* parent, BOOL marked) : CBaseDialog(IDD_PHOTO_NAME, parent), m_marked(marked)
{
    resize(kNameWidth, kNameHeight);
    SetTitle(LoadResourceText(photo_text::kSaveFrameTitle), 0);

    m_edit = new QLineEdit(this);
    SetDlgCtrlID(m_edit, IDC_PHOTO_NAME_EDIT);
    m_edit->setGeometry(kNameEditRect);
    // The field counts UTF-16 units, while accept hands on UTF-8 bytes: 29 letters "é" fit here
    // and become 58 bytes. IsValidPhotoText judges the byte string.
    m_edit->setMaxLength(kMaxNameLength);
    SetEditTextMargins(m_edit);

    m_note = new QLabel(QStringLiteral("This photo will be digitally watermarked."), this);
    SetDlgCtrlID(m_note, IDC_PHOTO_NAME_NOTE);
    m_note->setGeometry(kNoteRect);
    m_note->setTextFormat(Qt::PlainText);
    // The label exists in both cases and is just emptied for an unmarked photo, so NoteLabel does
    // not return null.
    if (!m_marked)
        m_note->clear();

    m_ok = MakeButton(this, IDOK, kNameOkRect);
    m_ok->setText(LoadResourceQText(IDS_OK));
    m_ok->setDefault(true);
    m_cancel = MakeButton(this, IDCANCEL, kNameCancelRect);
    m_cancel->setText(LoadResourceQText(IDS_CANCEL));
    connect(m_ok, &QAbstractButton::clicked, this, &CPhotoNameDlg::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &CPhotoNameDlg::reject);
    m_edit->setFocus();
}

// Reached from the OK button, which is also the default for Enter. m_name is set only on success,
// so it stays empty after a refusal or Cancel; the refused text remains in the field for
// correction.
void CPhotoNameDlg::accept()
{
    const std::string typed = m_edit->text().toStdString();
    // Changing the text to fit would save the photo under another name,
    // perhaps that of a photo already there.
    if (!IsValidPhotoText(typed)) {
        ShowMessageBoxById(photo_text::kBadName, MB_OK, this);
        return;
    }
    m_name = typed;
    done(IDOK);
}

// ---------------------------------------------------------------- CPhotoDlg

CPhotoDlg::CPhotoDlg(int camera, const std::string& caption, INT64 time, const BITMAPINFOHEADER* header,
                     const BYTE* bits, CPhotoSettings* settings, QWidget* parent)
    : CBaseDialog(IDD_PHOTO_DLG, parent),
      m_camera(camera),
      m_caption(caption),
      m_time(time),
      m_sourceHeader(header),
      m_sourceBits(bits),
      m_settings(settings)
{
    // The constructor keeps the header and bits pointers without copying the pixels, and composes
    // from them here and again in InitDialog.
    Compose(false);
    InitDialog();
}

CPhotoDlg::~CPhotoDlg() = default;

void CPhotoDlg::InitDialog()
{
    resize(kViewerWidth, kViewerHeight);
    SetTitle(LoadResourceText(photo_text::kSaveFrameTitle), IDI_PHOTO_CAPTION);

    // The frame only lends its rectangle: the dialog paints the picture.
    m_pictureFrame = new QWidget(this);
    SetDlgCtrlID(m_pictureFrame, IDC_PHOTO_FRAME);
    m_pictureFrame->setGeometry(kFrameRect);
    // A hidden widget keeps its geometry, which GetPictureRect goes on reading.
    m_pictureFrame->hide();

    m_status = new QLabel(this);
    SetDlgCtrlID(m_status, IDC_PHOTO_STATUS);
    m_status->setGeometry(kStatusRect);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_overlay = new QCheckBox(QStringLiteral("Overlay camera name and date"), this);
    SetDlgCtrlID(m_overlay, IDC_PHOTO_OVERLAY);
    m_overlay->setGeometry(kOverlayRect);

    m_save = MakeButton(this, IDC_PHOTO_SAVE, kSaveRect);
    m_save->setText(QStringLiteral("Save..."));
    m_save->SetIcon(1, IDI_PHOTO_SAVE, TRUE);
    m_print = MakeButton(this, IDC_PHOTO_PRINT, kPrintRect);
    m_print->setText(QStringLiteral("Print..."));
    m_print->SetIcon(1, IDI_PHOTO_PRINT, TRUE);
    m_close = MakeButton(this, IDOK, kCloseRect);
    m_close->setText(LoadResourceQText(IDS_PHOTO_CLOSE));
    // Enter closes the viewer; it does not start a save.
    m_close->setDefault(true);
    // Without this, Save or Print would take over Enter whenever it had the focus.
    m_save->setAutoDefault(false);
    m_print->setAutoDefault(false);
    connect(m_overlay, &QAbstractButton::clicked, this, &CPhotoDlg::OnOverlay);
    connect(m_save, &QAbstractButton::clicked, this, &CPhotoDlg::OnSave);
    connect(m_print, &QAbstractButton::clicked, this, &CPhotoDlg::OnPrint);
    connect(m_close, &QAbstractButton::clicked, this, &CPhotoDlg::accept);

    // Checking the box from code does not emit clicked, so OnOverlay does not run and the frame
    // has to be composed explicitly.
    m_overlay->setChecked(true);
    Compose(true);
}

void CPhotoDlg::SetStatusText(const std::string& text)
{
    m_status->setText(AnsiToQString(text));
}

// Starts from the source picture each time, not from the last result, so switching the band off
// brings back the pixels it covered.
void CPhotoDlg::Compose(bool withCaption)
{
    m_frame.Compose(m_sourceHeader, m_sourceBits, m_caption, m_time, withCaption);
}

// With the frame at 10, 36 and 480 x 362 this gives left 11, top 37, right 490, bottom 398: an
// area of 479 x 361, as the right and bottom values are exclusive.
RECT CPhotoDlg::GetPictureRect() const
{
    const QRect frame = m_pictureFrame->geometry();
    return RECT{frame.left() + 1, frame.top() + 1, frame.left() + frame.width(), frame.top() + frame.height()};
}

void CPhotoDlg::OnOverlay()
{
    // clicked arrives after the box has changed, so isChecked is the new state. Only the picture
    // area needs repainting.
    Compose(m_overlay->isChecked());
    update(ToQRect(GetPictureRect()));
}

void CPhotoDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    DrawFrame(dc);
    // Without a composed picture the dialog still draws its frame and leaves the picture area
    // empty.
    const BITMAPINFOHEADER* header = m_frame.GetHeader();
    if (!header)
        return;
    // A DIB stored top-down has a negative height, and the source rectangle needs the row count:
    // -480 gives 480.
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // The whole picture fills the frame whatever its aspect; nearest
    // neighbour, as the picture is shown and printed.
    const int oldMode = dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchDIBits(GetPictureRect(), RECT{0, 0, header->biWidth, height}, header, m_frame.GetBits());
    dc.SetStretchBltMode(oldMode);
}

void CPhotoDlg::OnSave()
{
    // The flag only decides whether the name dialog shows its note; the marking itself follows
    // from the value passed to SavePhoto.
    CPhotoNameDlg name(this, m_markValue != 0);
    if (name.DoModal() != IDOK)
        return;
    UPHOTO_ITEM item;
    const bool named = NewPhotoItem(m_camera, m_time, name.GetName(), item);
    const BITMAPINFOHEADER* header = m_frame.GetHeader();
    const std::string folder = m_settings ? m_settings->GetFolder() : std::string();
    // The tests run left to right, so SavePhoto is reached only with a valid item, a composed
    // picture and a folder name. Any failure gives the same message, and the typed name has to be
    // entered again on the next try.
    if (!named || !header || folder.empty() || !SavePhoto(folder, item, *header, m_frame.GetBits(), m_markValue))
        ShowMessageBoxById(photo_text::kCannotCreate, MB_OK, this);
}

void CPhotoDlg::OnPrint()
{
    const std::string printer = m_settings ? m_settings->GetPrinter() : std::string();
    // Without settings the printer name is empty, and it is passed on to PrintPhoto like that.
    SetStatusText(ReplaceFirstPlaceholder(LoadResourceText(photo_text::kPrinting), printer));
    // The text shows while the (blocking) print runs.
    m_status->repaint();

    const BITMAPINFOHEADER* header = m_frame.GetHeader();
    // The setting counts in tens: 8 gives 80, which is also the value used when there are no
    // settings.
    const int scale = m_settings ? m_settings->GetScale() * 10 : 80;
    // The condition covers both tests, so missing settings or a stored 0 mean portrait and any
    // other value landscape.
    const int orientation = m_settings && m_settings->GetOrientation() != 0 ? kPrintLandscape : kPrintPortrait;
    if (!header || !PrintPhoto(m_caption, scale, *header, m_frame.GetBits(), printer, orientation))
        ShowMessageBoxById(photo_text::kPrintError, MB_OK, this);
    // Runs after success and failure alike, and so also removes a text the caller had set before
    // the dialog opened.
    SetStatusText(std::string());
}
