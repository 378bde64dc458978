/*
 * Builds a fixed-size about box from the branding texts and pictures and the program's file
 * version. The constructor does all the work: it loads the images, joins the branding name and the
 * tidied version into the group's caption, and lays out the labels from the two size constants.
 * ShowAboutBox runs the dialog modally, and the OK button ends it through done().
 */
#include "client/ui/dialogs/settings/AboutDlg.h"

#include "client/ui/dialogs/settings/SettingsResources.h"
#include "controls/Branding.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "platform/sys/Version.h"
#include "platform/ui/QtText.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

namespace {

constexpr int kWidth = 340;
constexpr int kHeight = 330;

QLabel* MakeLine(QWidget* parent, UINT id, int y, const std::string& text)
{
    auto* line = new QLabel(AnsiToQString(text), parent);
    SetDlgCtrlID(line, id);
    line->setGeometry(20, y, kWidth - 40, 18);
    line->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return line;
}

}  // namespace

std::string AboutVersionText(const std::string& fileVersion)
{
    std::string out;
    for (char c : fileVersion) {
        if (c == ' ')
            continue;
        out += c == ',' ? '.' : c;
    }
    return out;
}

CAboutDlg::CAboutDlg(QWidget* parent) : CBaseDialog(IDD_ABOUT, parent)
{
    resize(kWidth, kHeight);
    m_picture = LoadBrandingBitmap(BRANDING_BITMAP_ABOUT_C);
    m_icon = LoadBrandingIcon(BRANDING_ICON_APP_C);
    SetTitle(LoadResourceText(sett_text::kAboutProgram), 0);

    std::string caption = LoadBrandingText(0);
    const std::string version = AboutVersionText(GetProgramFileVersionText());
    caption += " ";
    caption += version;
    // The group is made before the labels that lie inside its frame, since Qt stacks later
    // siblings above earlier ones.
    m_group = new QGroupBox(AnsiToQString(caption), this);
    SetDlgCtrlID(m_group, kIdGroup);
    // With a height of 330 the frame ends at 36 + 248 = 284, the picture at 160 + 114 = 274 and
    // the OK button starts at 292, so a new kHeight keeps these gaps.
    m_group->setGeometry(10, 36, kWidth - 20, kHeight - 82);

    auto* icon = new QLabel(this);
    SetDlgCtrlID(icon, kIdIcon);
    icon->setGeometry(kWidth / 2 - 16, 58, 32, 32);
    icon->setPixmap(QPixmap::fromImage(m_icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_edition = MakeLine(this, kIdEdition, 96, LoadBrandingText(2));
    m_notice = MakeLine(this, kIdNotice, 116, LoadBrandingText(5));
    m_web = MakeLine(this, kIdWeb, 136, LoadBrandingText(6));

    auto* picture = new QLabel(this);
    SetDlgCtrlID(picture, kIdPicture);
    picture->setGeometry(20, 160, kWidth - 40, kHeight - 216);
    picture->setAlignment(Qt::AlignCenter);
    // Without a branding picture the label stays, but empty.
    if (!m_picture.isNull())
        picture->setPixmap(QPixmap::fromImage(
            m_picture.scaled(picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    auto* ok = new CCustomButton(this);
    SetDlgCtrlID(ok, IDOK);
    ok->setGeometry(kWidth / 2 - 40, kHeight - 38, 80, 26);
    ok->setText(LoadResourceQText(IDS_OK));
    ok->setDefault(true);
    connect(ok, &QAbstractButton::clicked, this, [this] { done(IDOK); });
}

void ShowAboutBox(QWidget* parent)
{
    CAboutDlg dialog(parent);
    dialog.DoModal();
}
