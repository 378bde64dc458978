/*
 * Builds three small modal-style dialogs in code, placing their controls in dialog units, and
 * writes the operator's choice back only on OK. One stores a screen layout in the window settings,
 * one an icon type in a map object, and one a name and background picture in a map node. Their
 * constructors show the present values, clicks change only the dialog's own state, and each accept
 * override does the writing before the base class closes the dialog. Cancel goes to reject and
 * leaves the targets as they were.
 */
#include "client/emap/ui/EMapSettDlg.h"

#include "client/emap/EMapFiles.h"
#include "client/emap/EMapItem.h"
#include "client/emap/EMapWndSettings.h"
#include "client/emap/ui/EMapLayoutPictures.h"
#include "client/emap/ui/EMapUi.h"
#include "controls/ControlIds.h"
#include "controls/ResourceText.h"
#include "framework/ResourceText.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/UiServices.h"

#include <QGroupBox>

#include <filesystem>
#include <system_error>

namespace EMAP {
namespace {

constexpr UINT kIconEMap = 10154;
constexpr UINT kIconFloating = 751;
constexpr UINT kIconFloatingChecked = 759;
constexpr UINT kIdsOk = 454;
constexpr UINT kIdsCancel = 453;
constexpr int kFirstLayout = 12;
constexpr int kLayoutButtons = 8;

// Takes position and size in dialog units, while MapDialogRect wants edges, so the size is added
// to the corner. With a corner of 0, 0 the size() of the result also serves for resizing a dialog.
QRect Dlu(int x, int y, int w, int h)
{
    return ToQRect(MapDialogRect(RECT{x, y, x + w, y + h}));
}

CCustomButton* MakeButton(QWidget* parent, UINT id, const QRect& where, const QString& text = {})
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(text);
    return button;
}

void MakeGroup(QWidget* parent, const QString& title, const QRect& where)
{
    auto* group = new QGroupBox(title, parent);
    group->setGeometry(where);
    // The controls inside a group are its siblings, not its children. Lowering the frame keeps it
    // beneath them, so it neither covers them nor takes their clicks.
    group->lower();
}

void AddOkCancel(CBaseDialog* dialog, int okX, int cancelX, int y)
{
    CCustomButton* ok = MakeButton(dialog, IDOK, Dlu(okX, y, 50, 14), LoadResourceQText(kIdsOk));
    CCustomButton* cancel = MakeButton(dialog, IDCANCEL, Dlu(cancelX, y, 50, 14), LoadResourceQText(kIdsCancel));
    ok->setDefault(true);
    // accept is virtual, so the connection to QDialog::accept still reaches the override of the
    // dialog passed in.
    QObject::connect(ok, &QAbstractButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
}

} // namespace

// Layouts 12 to 19 belong to buttons 0 to 7. Any other value, -1 included, gives 8, the floating
// button.
int SettingsButtonForLayout(int layout)
{
    if (layout >= kFirstLayout && layout < kFirstLayout + kLayoutButtons)
        return layout - kFirstLayout;
    return kLayoutButtons;
}

// The way back: button 0 gives 12 and button 7 gives 19, while the floating button 8 and any index
// out of range give -1.
int LayoutForSettingsButton(int index)
{
    return index >= 0 && index < kLayoutButtons ? kFirstLayout + index : -1;
}

// ------------------------------------------------------------- CEMapSettDlg

CEMapSettDlg::CEMapSettDlg(QWidget* parent, CEMapWndSettings* settings, const IEMapLayoutPictures* pictures)
    : CBaseDialog(kTemplate, parent), m_pSettings(settings), m_pPictures(pictures)
{
    SetTitle(LoadResourceText(emap_ui_text::kSettingsTitle), kIconEMap);
    resize(Dlu(0, 0, 117, 137).size());
    MakeGroup(this, "Choose e-map layout", Dlu(7, 22, 103, 80));
    // The grid of the template, in array order.
    static constexpr POINT kCells[9] = {{29, 38}, {47, 38}, {66, 38}, {47, 55}, {66, 55},
                                        {29, 55}, {29, 72}, {47, 72}, {66, 72}};
    // The cells are not in reading order: in the middle row button 5 stands to the left of 3 and
    // 4. The index, not the place on screen, decides the layout.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i] = MakeButton(this, kButtonIds[i], Dlu(kCells[i].x, kCells[i].y, 18, 16));
        connect(m_buttons[i], &QAbstractButton::clicked, this, [this, i] { OnButton(static_cast<int>(i)); });
    }
    for (int i = 0; i < kLayoutButtons; ++i) {
        // Button i shows the picture of layout 10 + i; choosing it stores
        // layout 12 + i.
        const QImage picture = m_pPictures ? m_pPictures->GetLayoutPicture(10 + i) : QImage();
        if (!picture.isNull())
            m_buttons[static_cast<size_t>(i)]->SetBitmaps(picture, picture, TRUE, FALSE);
    }
    m_buttons[8]->SetIcons(kIconFloating, kIconFloatingChecked, TRUE);
    // Without a loaded icon the button would be blank, so it gets a letter instead.
    if (m_buttons[8]->GetImageSize().cx == 0)
        m_buttons[8]->setText("F");
    AddOkCancel(this, 7, 60, 116);
    // Goes the same way as a click, so exactly one button starts out checked; without settings it
    // is the floating one.
    OnButton(SettingsButtonForLayout(m_pSettings ? m_pSettings->GetLayout() : -1));
}

// Makes the buttons exclusive by setting the state of all of them, not just of the one clicked.
void CEMapSettDlg::OnButton(int index)
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->SetCheck(static_cast<int>(i) == index ? TRUE : FALSE);
}

int CEMapSettDlg::GetCheckedIndex() const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->IsChecked())
            return static_cast<int>(i);
    return -1;
}

void CEMapSettDlg::accept()
{
    // Stays -1 unless one of the eight layout buttons is checked, so the floating choice needs no
    // case of its own.
    int layout = -1;
    for (int i = 0; i < kLayoutButtons; ++i)
        if (m_buttons[static_cast<size_t>(i)]->IsChecked()) {
            layout = LayoutForSettingsButton(i);
            break;
        }
    if (m_pSettings)
        m_pSettings->SetLayout(layout);
    CBaseDialog::accept();
}

// -------------------------------------------------------- CEMapItemSett1Dlg

CEMapItemSett1Dlg::CEMapItemSett1Dlg(QWidget* parent, const CEMapFiles* files, CEMapItemObject* object)
    : CBaseDialog(kTemplate, parent), m_pObject(object)
{
    SetTitle(LoadResourceText(emap_ui_text::kItemTitle), kIconEMap);
    resize(Dlu(0, 0, 173, 178).size());
    MakeGroup(this, "Icon", Dlu(7, 22, 159, 124));
    for (int cell = 0; cell < 9; ++cell) {
        const auto c = static_cast<size_t>(cell);
        // A cell without an icon gives -1. Its button is still made, but hidden, so that cell,
        // type, image and button keep the same index.
        m_types[c] = object ? object->GetIconForCell(cell) : -1;
        if (m_types[c] != -1 && files)
            files->LoadIcon(m_types[c], 0, FALSE, m_images[c]);
        auto* button = new CCustomBitmapButton(this);
        SetDlgCtrlID(button, kButtonIds[c]);
        // Three columns 42 units apart and three rows 36 apart: cell 5 is column 2, row 1, and so
        // stands at 109, 70.
        button->setGeometry(Dlu(25 + 42 * (cell % 3), 34 + 36 * (cell / 3), 36, 30));
        // The button receives a pointer to the member array, which is filled just before.
        button->SetImage(&m_images[c]);
        button->setVisible(m_types[c] != -1);
        button->SetCheck(object && m_types[c] != -1 && m_types[c] == object->GetIconType() ? TRUE : FALSE);
        connect(button, &QAbstractButton::clicked, this, [this, cell] { OnButton(cell); });
        m_buttons[c] = button;
    }
    AddOkCancel(this, 60, 116, 157);
}

void CEMapItemSett1Dlg::OnButton(int cell)
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->SetCheck(static_cast<int>(i) == cell ? TRUE : FALSE);
}

void CEMapItemSett1Dlg::accept()
{
    // Hidden cells are passed over by their type of -1; with nothing checked the object keeps its
    // icon.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->IsChecked() && m_types[i] != -1 && m_pObject)
            m_pObject->SetIconType(m_types[i]);
    CBaseDialog::accept();
}

// -------------------------------------------------------- CEMapItemSett2Dlg

CEMapItemSett2Dlg::CEMapItemSett2Dlg(QWidget* parent, const CEMapFiles* files, CEMapItemNode* node)
    : CBaseDialog(kTemplate, parent), m_pNode(node), m_pFiles(files)
{
    SetTitle(LoadResourceText(emap_ui_text::kMapTitle), kIconEMap);
    resize(Dlu(0, 0, 186, 155).size());
    MakeGroup(this, "E-map name", Dlu(7, 22, 172, 32));
    m_name = new QLineEdit(this);
    SetDlgCtrlID(m_name, 1051);
    m_name->setGeometry(Dlu(14, 34, 158, 13));
    MakeGroup(this, "E-map picture", Dlu(7, 58, 172, 64));
    m_picture = new QLabel("Empty", this);
    SetDlgCtrlID(m_picture, 1703);
    m_picture->setGeometry(Dlu(14, 70, 158, 26));
    m_picture->setWordWrap(true);
    m_change = MakeButton(this, 1508, Dlu(122, 101, 50, 14), "Change ...");
    connect(m_change, &QAbstractButton::clicked, this, &CEMapItemSett2Dlg::OnChange);
    AddOkCancel(this, 72, 129, 134);
    if (m_pNode) {
        m_name->setText(QString::fromStdString(m_pNode->GetName()));
        // A node without a picture keeps the label's "Empty"; otherwise the file name is derived
        // from the picture's id.
        if (!CEMapFiles::IsNilImageId(&m_pNode->GetBackground())) {
            std::string name;
            CEMapFiles::ImageFileName(name, m_pNode->GetBackground());
            m_picture->setText(QString::fromStdString(name));
        }
    }
}

// Only remembers and shows the chosen path; the import waits for accept, so Cancel brings no
// picture in. A cancelled file dialog keeps an earlier choice.
void CEMapItemSett2Dlg::OnChange()
{
    const std::optional<std::string> path = GetUiServices().dialogs->OpenFileName(
        this, "", "*.gif", "GIF (*.gif);;JPEG (*.jpg);;PNG (*.png);;All files (*.*)");
    if (!path || path->empty())
        return;
    m_path = *path;
    m_picture->setText(QString::fromStdString(m_path));
    std::error_code ec;
    // The error_code form does not throw, and a size that cannot be read just skips the notice. A
    // file of exactly kBigPictureBytes already brings it up.
    const auto size = std::filesystem::file_size(m_path, ec);
    // The picture is taken all the same.
    if (!ec && static_cast<long long>(size) >= kBigPictureBytes)
        EMapMessageBox(emap_ui_text::kBigPicture, MB_OK, this);
}

void CEMapItemSett2Dlg::accept()
{
    if (m_pNode) {
        m_pNode->SetName(m_name->text().toStdString());
        // An empty path means no new picture was chosen, and then only the name is written.
        if (!m_path.empty() && m_pFiles) {
            GUID guid = GUID_NULL;
            m_pFiles->ImportImage(&guid, m_path);
            // The id starts out nil, and the node takes it only if the import has put another one
            // there; otherwise the old background stays.
            if (!CEMapFiles::IsNilImageId(&guid))
                m_pNode->SetBackground(guid);
        }
    }
    CBaseDialog::accept();
}

} // namespace EMAP
