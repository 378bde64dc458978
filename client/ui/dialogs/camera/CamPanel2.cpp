/*
 * Builds three groups of alarm reactions in one loop and carries their values between the controls
 * and one camera's settings. The constructor fills tables indexed by group and reaction, and Load,
 * Apply and OnBrowse reach the controls through those tables. A toggle click or a browsed path
 * changes only the page; the settings change in Apply. Load and Apply look the camera up by its
 * number each time, so the page keeps no camera pointer between calls.
 */
#include "client/ui/dialogs/camera/CamPanel2.h"

#include "client/core/Appc.h"
#include "client/core/AppcCoreVideo.h"
#include "client/ui/dialogs/camera/CamPages.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace camdlg;

namespace {

constexpr int kGroupHeight = 100;
constexpr const char* kWavFilter = "(*.wav)|*.wav|";

CCustomButton* MakeToggle(QWidget* parent, UINT id, const QRect& where, const char* text)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(QString::fromUtf8(text));
    button->SetToggleMode(TRUE);
    return button;
}

// The button reports a BOOL, so any nonzero value counts as on.
bool Checked(const CCustomButton* button) { return button->IsChecked() != FALSE; }

} // namespace

CCamPanel2::CCamPanel2(CAppc* root, QWidget* parent, const RECT& rect) : m_core(root ? root->GetCore() : nullptr)
{
    setParent(parent);
    setGeometry(ToQRect(rect));

    const char* titles[3] = {"After motion detection ", "After signal loss", "After VCA event"};
    for (int g = 0; g < 3; ++g) {
        // The groups start at 4, 110 and 216: a height of 100 plus a gap of 6.
        const int top = 4 + g * (kGroupHeight + 6);
        // Ids are spaced by ten: motion uses 1501 to 1505, signal loss 1511 to 1515, and VCA only
        // 1524 and 1525.
        const UINT base = 1500 + 10 * static_cast<UINT>(g);
        // The box is just a frame. The controls are its siblings, placed in page coordinates, and
        // must be created after it so that they are stacked above it.
        auto* box = new QGroupBox(QString::fromUtf8(titles[g]), this);
        box->setGeometry(4, top, 330, kGroupHeight);
        auto& toggles = m_toggles[static_cast<size_t>(g)];
        // For VCA the sound, path and browse entries stay null, so code that walks the tables must
        // test for null or leave them out as Load and Apply do.
        if (g != kAnalytics) {
            toggles[kSound] = MakeToggle(this, base + 1, QRect(12, top + 20, 100, 24), "Play sound");
            auto* label = new QLabel(QStringLiteral("Sound file path ( *.wav )"), this);
            label->setGeometry(120, top + 22, 200, 18);
            auto* edit = new QLineEdit(this);
            SetDlgCtrlID(edit, base + 2);
            edit->setGeometry(12, top + 46, 230, 22);
            SetEditTextMargins(edit);
            m_paths[static_cast<size_t>(g)] = edit;
            auto* browse = new CCustomButton(this);
            SetDlgCtrlID(browse, base + 3);
            browse->setGeometry(248, top + 45, 80, 24);
            browse->setText(QStringLiteral("Browse ..."));
            // The group is captured by value because the loop variable is gone by the time a click
            // arrives.
            connect(browse, &QAbstractButton::clicked, this, [this, g] { OnBrowse(g); });
            m_browse[static_cast<size_t>(g)] = browse;
        }
        // Without a sound row the two remaining toggles move up: VCA has them at 216 + 20 = 236,
        // motion at 4 + 72 = 76.
        const int row = g == kAnalytics ? top + 20 : top + 72;
        toggles[kNotify] = MakeToggle(this, base + 4, QRect(12, row, 100, 24), "Show notify");
        toggles[kShow] = MakeToggle(this, base + 5, QRect(118, row, 100, 24), "Show camera");
    }
}

void CCamPanel2::Load(int number)
{
    CAppcCoreVideoCamera* camera = FindCamera(m_core, number);
    if (!camera)
        return;
    CCameraSettings* s = camera->GetSettings();
    m_toggles[kMotion][kSound]->SetCheck(s->GetMotionSound());
    // The settings keep paths as ANSI text, so Load converts here and Apply must convert back the
    // opposite way.
    m_paths[kMotion]->setText(AnsiToQString(s->GetMotionPath()));
    m_toggles[kMotion][kNotify]->SetCheck(s->GetMinMotionNotify());
    m_toggles[kMotion][kShow]->SetCheck(s->GetMinMotionShow());
    m_toggles[kNoSignal][kSound]->SetCheck(s->GetNosignalSound());
    m_paths[kNoSignal]->setText(AnsiToQString(s->GetNosignalPath()));
    m_toggles[kNoSignal][kNotify]->SetCheck(s->GetMinNosignalNotify());
    m_toggles[kNoSignal][kShow]->SetCheck(s->GetMinNosignalShow());
    m_toggles[kAnalytics][kNotify]->SetCheck(s->GetMinAnalyticsNotify());
    m_toggles[kAnalytics][kShow]->SetCheck(s->GetMinAnalyticsShow());
}

void CCamPanel2::Apply(int number)
{
    CAppcCoreVideoCamera* camera = FindCamera(m_core, number);
    if (!camera)
        return;
    CCameraSettings* s = camera->GetSettings();
    s->SetMotionSound(Checked(m_toggles[kMotion][kSound]));
    s->SetMotionPath(QStringToAnsi(m_paths[kMotion]->text()));
    s->SetMinMotionNotify(Checked(m_toggles[kMotion][kNotify]));
    s->SetMinMotionShow(Checked(m_toggles[kMotion][kShow]));
    s->SetNosignalSound(Checked(m_toggles[kNoSignal][kSound]));
    s->SetNosignalPath(QStringToAnsi(m_paths[kNoSignal]->text()));
    s->SetMinNosignalNotify(Checked(m_toggles[kNoSignal][kNotify]));
    s->SetMinNosignalShow(Checked(m_toggles[kNoSignal][kShow]));
    s->SetMinAnalyticsNotify(Checked(m_toggles[kAnalytics][kNotify]));
    s->SetMinAnalyticsShow(Checked(m_toggles[kAnalytics][kShow]));
}

void CCamPanel2::OnBrowse(int group)
{
    // The range test has to come before the table is indexed; the null test then turns away the
    // VCA group.
    if (group < 0 || group >= 3 || !m_paths[static_cast<size_t>(group)])
        return;
    const std::optional<std::string> path = GetUiServices().dialogs->OpenFileName(this, "", "", kWavFilter);
    // Without a chosen file the edit keeps the path it had.
    if (path)
        m_paths[static_cast<size_t>(group)]->setText(AnsiToQString(*path));
}
