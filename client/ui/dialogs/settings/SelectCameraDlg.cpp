/*
 * Reads one or two numbers from a short text and hands them to the caller through two int
 * pointers. The button and the timer meet in OnOK, which parses the edit, writes the numbers and
 * stores the "Auto apply" choice before it closes the dialog. RestartTimer is called at opening,
 * on typing and on a click of the check box, so the wait counts from the operator's last action.
 * m_timerRunning tells whether a timer is there to kill, and StopTimer runs before a new start, on
 * OK and on destruction.
 */
#include "client/ui/dialogs/settings/SelectCameraDlg.h"

#include "client/core/SystemSettings.h"
#include "client/ui/dialogs/settings/SettingsResources.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "framework/ZureIni.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/QtText.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>
#include <vector>

namespace {

// Empty fields between separators are kept; the field after the last
// separator only when it is not empty.
std::vector<std::string> Split(const std::string& text, char separator)
{
    // For example, "1,,2" gives "1", "" and "2", while "5," gives just "5" and an empty text gives
    // no field at all.
    std::vector<std::string> fields;
    std::string field;
    for (char c : text) {
        if (c == separator) {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

std::vector<std::string> SplitBlanks(const std::string& text)
{
    std::vector<std::string> fields;
    // The loop keeps the temporary vector alive while it runs, so its strings can be moved out
    // instead of copied.
    for (std::string& f : Split(text, ' '))
        if (!f.empty())
            fields.push_back(std::move(f));
    return fields;
}

int Number(const std::string& field) { return std::atoi(field.c_str()); }

}  // namespace

void ParseCameraEntry(const std::string& text, int& first, int& second)
{
    first = 0;
    second = 0;
    // All three splits are made up front and the first with exactly two fields wins, commas before
    // full stops before blanks. "2,5" gives 2 and 5; "3.4" is one comma field but two full-stop
    // fields, so it gives 3 and 4.
    const std::vector<std::string> commas = Split(text, ',');
    const std::vector<std::string> stops = Split(text, '.');
    const std::vector<std::string> blanks = SplitBlanks(text);
    for (const std::vector<std::string>* pair : {&commas, &stops, &blanks}) {
        if (pair->size() == 2) {
            first = Number((*pair)[0]);
            second = Number((*pair)[1]);
            return;
        }
    }
    // Reached when no split gave a pair. "7" and "7," both leave first at 0 and set second to 7;
    // "1,2,3" has three comma fields and leaves both at 0.
    if (commas.size() == 1)
        second = Number(commas[0]);
}

CSelectCameraDlg::CSelectCameraDlg(int* first, int* second, int mode, int initialChar, CSystemSettings* settings,
                                   QWidget* parent)
    : CBaseDialog(IDD_SELECT_CAMERA, parent), m_first(first), m_second(second), m_settings(settings),
      m_timeoutMs(GetZureServerInt("auto_camera_select_timeout_ms", kDefaultTimeoutMs))
{
    // A Cancel thus leaves 0 in both, whatever the caller had there. The pointers are written
    // again in OnOK, so their targets must live until the dialog has closed.
    if (m_first)
        *m_first = 0;
    if (m_second)
        *m_second = 0;
    resize(260, 120);
    SetTitle(std::string(), 0);

    m_label = new QLabel(this);
    SetDlgCtrlID(m_label, kIdLabel);
    m_label->setGeometry(12, 40, 110, 22);
    switch (mode) {
    case kModeCamera: m_label->setText(LoadResourceQText(sett_text::kCameraLabel)); break;
    case kModeAudio: m_label->setText(LoadResourceQText(sett_text::kAudioLabel)); break;
    case kModeLayout: m_label->setText(LoadResourceQText(sett_text::kLayoutLabel)); break;
    default: m_label->setText(QStringLiteral("Select monitor")); break;
    }
    m_edit = new QLineEdit(this);
    SetDlgCtrlID(m_edit, kIdEdit);
    m_edit->setGeometry(126, 40, 122, 22);
    SetEditTextMargins(m_edit);
    m_autoApply = new QCheckBox(QStringLiteral("Auto apply"), this);
    SetDlgCtrlID(m_autoApply, kIdAutoApply);
    m_autoApply->setGeometry(12, 84, 90, 24);

    auto* ok = new CCustomButton(this);
    SetDlgCtrlID(ok, IDOK);
    ok->setGeometry(106, 84, 70, 26);
    ok->setText(LoadResourceQText(IDS_OK));
    ok->setDefault(true);
    auto* cancel = new CCustomButton(this);
    SetDlgCtrlID(cancel, IDCANCEL);
    cancel->setGeometry(180, 84, 70, 26);
    cancel->setText(LoadResourceQText(IDS_CANCEL));
    connect(ok, &QAbstractButton::clicked, this, &CSelectCameraDlg::OnOK);
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });

    if (initialChar >= 0) {
        m_edit->setText(QString(QChar(static_cast<char16_t>(initialChar))));
        m_edit->setCursorPosition(m_edit->text().size());
    }
    // Set before RestartTimer, which reads the box: with auto apply on, the wait begins at
    // opening, even if the operator types nothing more.
    m_autoApply->setChecked(m_settings && m_settings->GetCmdAutoApply());
    m_edit->setFocus();
    RestartTimer();
    // Only the operator's typing restarts the wait, not the initial text.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { RestartTimer(); });
    // Clearing the box stops the wait too, since RestartTimer kills the timer before it looks at
    // the box.
    connect(m_autoApply, &QCheckBox::clicked, this, [this] { RestartTimer(); });
}

CSelectCameraDlg::~CSelectCameraDlg() { StopTimer(); }

void CSelectCameraDlg::StopTimer()
{
    if (m_timerRunning)
        KillTimer(GetSafeHwnd(), kTimerId);
    m_timerRunning = false;
}

void CSelectCameraDlg::RestartTimer()
{
    StopTimer();
    // A timeout of 0 or less turns the automatic OK off, whatever the box says.
    if (m_timeoutMs > 0 && m_autoApply->isChecked()) {
        SetTimer(GetSafeHwnd(), kTimerId, static_cast<UINT>(m_timeoutMs), nullptr);
        m_timerRunning = true;
    }
}

void CSelectCameraDlg::OnTimer(UINT_PTR id)
{
    if (id != kTimerId)
        return;
    // A timer of this kind repeats until it is killed, so it is stopped before OnOK can close the
    // dialog.
    StopTimer();
    // Checked again because a setChecked from code emits no clicked signal and leaves a running
    // timer in place.
    if (m_autoApply->isChecked())
        OnOK();
}

LRESULT CSelectCameraDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Timer messages end here, those with another id included; the base class does not see them.
    if (message == WM_TIMER) {
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return CBaseDialog::OnMessage(message, wParam, lParam);
}

void CSelectCameraDlg::setVisible(bool visible)
{
    CBaseDialog::setVisible(visible);
    if (!visible)
        return;
    // The first digit was typed already: the next one goes after it, not
    // over a selection that the dialog's tab focus would make.
    m_edit->setFocus(Qt::OtherFocusReason);
    m_edit->deselect();
    m_edit->setCursorPosition(static_cast<int>(m_edit->text().size()));
}

void CSelectCameraDlg::OnOK()
{
    // Stopped first, so that no tick accepts the entry a second time while the dialog closes.
    StopTimer();
    int first = 0, second = 0;
    ParseCameraEntry(QStringToAnsi(m_edit->text()), first, second);
    // The numbers are in place before done(), so the caller finds them as soon as the dialog has
    // ended.
    if (m_first)
        *m_first = first;
    if (m_second)
        *m_second = second;
    if (m_settings)
        m_settings->SetCmdAutoApply(m_autoApply->isChecked() ? TRUE : FALSE);
    done(IDOK);
}
