/*
 * Fills the three pages of the settings dialog from the client's object tree and writes the
 * choices back in Apply. The accessors at the top walk the tree from the root and give null where
 * a node is missing; the pages then show defaults and skip storing those values. Row numbers of
 * the lists mostly serve as the stored values, so the order of the rows matters; the language
 * list, which can have gaps, keeps the value as item data. The first page also compares its
 * switches with the state of the machine and writes just the differences. Its result tells the
 * dialog whether the shell setting changed.
 */
#include "client/ui/dialogs/settings/SettPanels.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/PhotoSettings.h"
#include "client/core/RegionalSettings.h"
#include "client/core/SystemSettings.h"
#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/display/Photo.h"
#include "client/ui/dialogs/settings/SettingsAccess.h"
#include "client/ui/dialogs/settings/SettingsResources.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/ResourceText.h"
#include "framework/Language.h"
#include "framework/MonitorList.h"
#include "framework/SystemUtil.h"
#include "framework/ZureIni.h"
#include "platform/ui/QtText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <vector>

namespace {

// The language libraries' base name of the client.
constexpr const char* kLanguageModule = "zemc";
// The language of the program's built-in texts (English).
constexpr int kOwnLanguage = 0;

// The result points into the core's system object and is not owned by the caller. It is fetched
// again in Apply rather than kept in the page, as are the results of the three accessors below.
CSystemSettings* SystemSettingsOf(CAppc* root)
{
    CAppcCore* core = root ? root->GetCore() : nullptr;
    return core && core->GetSystem() ? &core->GetSystem()->GetSettings() : nullptr;
}

CPhotoSettings* PhotoSettingsOf(CAppc* root)
{
    CAppcCore* core = root ? root->GetCore() : nullptr;
    return core && core->GetPhotos() ? &core->GetPhotos()->GetSettings() : nullptr;
}

CRegionalSettings* RegionalOf(CAppc* root)
{
    CAppcGui* gui = root ? root->GetGui() : nullptr;
    return gui ? &gui->GetRegionalSettings() : nullptr;
}

IDisplayFactory* FactoryOf(CAppc* root)
{
    CAppcGui* gui = root ? root->GetGui() : nullptr;
    return gui && gui->GetDisplay() ? gui->GetDisplay()->GetDisplayFactory() : nullptr;
}

void PlacePage(CBaseDialog* page, QWidget* parent, const RECT& area)
{
    // Giving the page a parent turns it from a window of its own into a child inside that parent,
    // which also owns it from then on. Qt hides a widget when its parent changes, so it stays
    // unseen until it is shown.
    page->setParent(parent);
    page->setGeometry(ToQRect(area));
}

// A label and a drop-down list on one row of a page.
QComboBox* MakeRow(QWidget* page, UINT id, int y, const QString& label)
{
    auto* text = new QLabel(label, page);
    text->setGeometry(12, y, 130, 24);
    auto* list = new QComboBox(page);
    SetDlgCtrlID(list, id);
    list->setGeometry(146, y, 170, 24);
    return list;
}

CCustomButton* MakeToggle(QWidget* page, UINT id, const QRect& where, const QString& text)
{
    auto* button = new CCustomButton(page);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(text);
    // In toggle mode a click flips the check state by itself; the pages read it in Apply and need
    // no click handler.
    button->SetToggleMode(TRUE);
    return button;
}

bool IsProgramShell()
{
    std::string program, shell;
    GetProgramPath(program);
    GetWinlogonShell(shell);
    // An exact comparison: any difference between the two strings, even in letter case, counts as
    // another shell.
    return shell == program;
}

}  // namespace

CSettPanel1::CSettPanel1(CAppc* root, QWidget* parent, const RECT& area) : m_root(root)
{
    PlacePage(this, parent, area);
    m_language = MakeRow(this, kIdLanguage, 10, QStringLiteral("Language :"));
    m_time = MakeRow(this, kIdTime, 40, QStringLiteral("Time format :"));
    m_date = MakeRow(this, kIdDate, 70, QStringLiteral("Date format :"));
    m_displayType = MakeRow(this, kIdDisplayType, 100, QStringLiteral("Display type :"));
    m_monitor = MakeRow(this, kIdArchMonitor, 130, QStringLiteral("Archive browser :"));
    m_shell = MakeToggle(this, kIdSystemShell, QRect(12, 170, 148, 26), QStringLiteral("System shell"));
    m_keys = MakeToggle(this, kIdSystemKeys, QRect(168, 170, 148, 26), QStringLiteral("Disable system keys"));

    CRegionalSettings* regional = RegionalOf(root);
    // The program's own texts are always there to choose; the language in
    // use is the one whose library is loaded, else the program's own, even
    // when the settings name another (its library missing or refused).
    m_shownLanguage = GetLanguageModule() ? GetLanguageIndex() : kOwnLanguage;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (i != kOwnLanguage && !LanguageModuleExists(kLanguageModule, i))
            continue;
        // The language index goes along as item data because the row can differ from it: when the
        // library of language 1 is missing, language 2 stands in row 1.
        m_language->addItem(AnsiToQString(GetLanguageName(i)), i);
        if (i == m_shownLanguage)
            m_language->setCurrentIndex(m_language->count() - 1);
    }
    // Picking the language in use still counts: it replaces one stored for
    // the next start.
    QObject::connect(m_language, &QComboBox::activated, this, [this] { m_languagePicked = true; });
    // Row numbers are the stored values here, so a format can be added at the end but not put in
    // between without changing what stored settings mean.
    m_time->addItems({QStringLiteral("AM/PM"), QStringLiteral("24-hour")});
    m_date->addItems({QStringLiteral("mm.dd.yyyy"), QStringLiteral("dd.mm.yyyy"), QStringLiteral("yyyy.mm.dd")});
    if (regional) {
        m_time->setCurrentIndex(regional->GetTime());
        m_date->setCurrentIndex(regional->GetDate());
    }
    if (IDisplayFactory* factory = FactoryOf(root)) {
        for (int mode = 0; mode < factory->GetModeCount(); ++mode) {
            const char* name = factory->GetModeName(mode);
            // A mode without a name still gets a row, with empty text, so that the row number
            // stays equal to the mode number that Apply passes to SetMode.
            m_displayType->addItem(AnsiToQString(name ? name : ""));
        }
        m_displayType->setCurrentIndex(factory->GetMode());
    }
    CMonitorList monitors;
    for (int i = 0; i < monitors.GetCount(); ++i) {
        std::string name;
        // Names count from 1 while the rows, and the stored value, count from 0.
        FormatMonitorName(name, i + 1);
        m_monitor->addItem(AnsiToQString(name));
    }
    if (CSystemSettings* settings = SystemSettingsOf(root)) {
        // A monitor unplugged since the value was stored: the last one.
        const int stored = static_cast<int>(std::min<DWORD>(settings->GetArchMonitor(), 0x7fffffff));
        // With two monitors a stored 5 gives row 1. The limit in the line above keeps a huge DWORD
        // from turning negative and landing on the first monitor. Without monitors the upper bound
        // is held at 0, as clamp needs it not below the lower one, and the empty list keeps the
        // index -1, which Apply skips.
        m_monitor->setCurrentIndex(std::clamp(stored, 0, std::max(0, m_monitor->count() - 1)));
    }
    m_shell->SetCheck(IsProgramShell() ? TRUE : FALSE);
    // The box says "disable", the system call says "enabled", hence the inversion.
    m_keys->SetCheck(IsTaskManagerEnabled() ? FALSE : TRUE);
}

bool CSettPanel1::Apply()
{
    const bool keysOff = m_keys->IsChecked() != FALSE;
    // The two flags have opposite senses, so equal values mean that the box and the machine
    // disagree. A checked box with the task manager enabled is true == true and disables it; a
    // checked box with it disabled already writes nothing.
    if (keysOff == (IsTaskManagerEnabled() != FALSE))
        SetTaskManagerEnabled(keysOff ? FALSE : TRUE);

    if (CSystemSettings* settings = SystemSettingsOf(m_root))
        if (m_monitor->currentIndex() >= 0)
            settings->SetArchMonitor(static_cast<DWORD>(m_monitor->currentIndex()));
    if (CRegionalSettings* regional = RegionalOf(m_root)) {
        // Only a language the operator chose: OK alone stores nothing.
        if (m_language->currentIndex() >= 0 &&
            (m_languagePicked || m_language->currentData().toInt() != m_shownLanguage))
            regional->SetLanguage(m_language->currentData().toInt());
        // A list has the index -1 when no row is selected, for instance after a stored value
        // outside its rows; the stored format then stays as it is.
        if (m_date->currentIndex() >= 0)
            regional->SetDate(m_date->currentIndex());
        if (m_time->currentIndex() >= 0)
            regional->SetTime(m_time->currentIndex());
    }

    bool shellChanged = false;
    const bool shell = m_shell->IsChecked() != FALSE;
    // Compared with the machine's state now, not at opening. If a third program is the shell and
    // the box is clear, both sides are false and that value is left alone.
    if (shell != IsProgramShell()) {
        std::string program;
        GetProgramPath(program);
        // Unchecked: the value goes and the session's default shell applies
        // again, whatever shell had been set before.
        SetWinlogonShell(shell ? program : std::string());
        shellChanged = true;
    }

    // A factory that is not null proves that the root and its GUI node exist, so the GUI is used
    // below without another test.
    if (IDisplayFactory* factory = FactoryOf(m_root)) {
        // An unchanged mode skips the whole block, and the surfaces are not disturbed.
        if (m_displayType->currentIndex() >= 0 && m_displayType->currentIndex() != factory->GetMode()) {
            factory->SetMode(m_displayType->currentIndex());
            // Each surface makes its renderer anew with the new mode.
            CAppcGui* gui = m_root->GetGui();
            std::vector<CDisplaySurface*> surfaces;
            for (int m = 0; m < gui->GetSurfaceCount(); ++m)
                if (CDisplaySurface* s = gui->GetSurface(m))
                    surfaces.push_back(s);
            // Taken when the GUI node lists no surface: the display node's own surface is then the
            // one to renew.
            if (surfaces.empty() && gui->GetDisplay() && gui->GetDisplay()->GetSurface())
                surfaces.push_back(gui->GetDisplay()->GetSurface());
            for (CDisplaySurface* s : surfaces) {
                // A hidden surface must be passed over, since the second call below would bring it
                // onto the screen.
                if (!s->IsShown())
                    continue;
                s->SetShown(false);
                s->SetShown(true);
            }
        }
    }
    // Reports the shell alone; a change of any other choice on this page does not lead to the
    // restart question.
    return shellChanged;
}

CSettPanel2::CSettPanel2(CAppc* root, QWidget* parent, const RECT& area) : m_root(root)
{
    PlacePage(this, parent, area);
    auto* label = new QLabel(QStringLiteral("File folder :"), this);
    label->setGeometry(12, 10, 130, 24);
    m_folder = new QLineEdit(this);
    SetDlgCtrlID(m_folder, kIdFolder);
    m_folder->setGeometry(12, 36, 220, 24);
    SetEditTextMargins(m_folder);
    auto* browse = new CCustomButton(this);
    SetDlgCtrlID(browse, kIdBrowse);
    browse->setGeometry(238, 35, 78, 26);
    browse->setText(QStringLiteral("Browse..."));
    connect(browse, &QAbstractButton::clicked, this, &CSettPanel2::OnBrowse);
    m_printer = MakeRow(this, kIdPrinter, 76, QStringLiteral("Printer name :"));
    m_orientation = MakeRow(this, kIdOrientation, 106, QStringLiteral("Paper orientation :"));
    m_scale = MakeRow(this, kIdScale, 136, QStringLiteral("Print scale :"));

    CPhotoSettings* photo = PhotoSettingsOf(root);
    m_folder->setText(AnsiToQString(photo ? photo->GetFolder() : std::string()));
    m_printer->addItem(LoadResourceQText(sett_text::kAlwaysAsk));
    std::vector<std::string> printers;
    GetPrinterNames(printers);
    for (const std::string& name : printers)
        m_printer->addItem(AnsiToQString(name));
    m_printer->setCurrentIndex(0);
    const QString stored = AnsiToQString(photo ? photo->GetPrinter() : std::string());
    // No stored name, or one that matches no installed printer, leaves row 0, "always ask".
    if (!stored.isEmpty()) {
        // Starts behind row 0, so its text can't be taken for a printer. The stored name needs to
        // be just the beginning of the installed one, in any letter case, and the first match
        // wins: a stored "office" picks "Office A4" if that comes before "Office B".
        for (int i = 1; i < m_printer->count(); ++i) {
            if (m_printer->itemText(i).startsWith(stored, Qt::CaseInsensitive)) {
                m_printer->setCurrentIndex(i);
                break;
            }
        }
    }
    m_orientation->addItems({LoadResourceQText(sett_text::kPortrait), LoadResourceQText(sett_text::kLandscape)});
    m_orientation->setCurrentIndex(photo ? photo->GetOrientation() : 0);
    m_scale->addItems({QStringLiteral("10 %"), QStringLiteral("20 % "), QStringLiteral("30 % "),
                       QStringLiteral("40 %"), QStringLiteral("50 %"), QStringLiteral("60 %"),
                       QStringLiteral("70 %"), QStringLiteral("80 %"), QStringLiteral("90 %"),
                       QStringLiteral("100 %")});
    // The scale is stored in tenths, 1 to 10, one more than the row: a stored 7 selects row 6, "70
    // %". Without settings row 9 gives 100 %.
    m_scale->setCurrentIndex(photo ? photo->GetScale() - 1 : 9);
    // Called once by hand, because the signal is connected after the lists were filled and so has
    // reported none of those changes.
    UpdateOrientation();
    connect(m_printer, &QComboBox::currentIndexChanged, this, &CSettPanel2::UpdateOrientation);
}

// The orientation can be chosen for a named printer, not for row 0. Disabling the list keeps its
// selection, and Apply stores it all the same.
void CSettPanel2::UpdateOrientation() { m_orientation->setEnabled(m_printer->currentIndex() > 0); }

void CSettPanel2::OnBrowse()
{
    const std::string folder = BrowseForFolder();
    // An empty result leaves the typed folder as it was.
    if (!folder.empty())
        m_folder->setText(AnsiToQString(folder));
}

void CSettPanel2::Apply()
{
    CPhotoSettings* photo = PhotoSettingsOf(m_root);
    if (!photo)
        return;
    // The empty name stands for row 0, which is how the constructor reads it back; a missing
    // selection counts the same. The printer's full name is stored, even where a shorter one had
    // matched it.
    photo->SetPrinter(m_printer->currentIndex() <= 0 ? std::string() : QStringToAnsi(m_printer->currentText()));
    photo->SetOrientation(m_orientation->currentIndex());
    photo->SetScale(m_scale->currentIndex() + 1);
    photo->SetFolder(QStringToAnsi(m_folder->text()));
}

CSettPanel3::CSettPanel3(CAppc* root, QWidget* parent, const RECT& area) : m_root(root)
{
    PlacePage(this, parent, area);
    m_protect = new CCustomButton(this);
    SetDlgCtrlID(m_protect, kIdProtect);
    m_protect->setGeometry(12, 12, 200, 28);
    m_protect->setText(QStringLiteral("Protect with password"));
    connect(m_protect, &QAbstractButton::clicked, this, &CSettPanel3::OnProtect);
    if (CSystemSettings* settings = SystemSettingsOf(root)) {
        m_protect->SetCheck(settings->GetArchQuestion() ? TRUE : FALSE);
        // A working copy: OnProtect changes it, and the settings are untouched until Apply.
        m_password = settings->GetArchFiles();
    }
}

void CSettPanel3::OnProtect()
{
    // Both directions, on and off, begin with this prompt on the present password; when it returns
    // false, the button and the password stay as they are.
    if (!PromptSettingsPassword(m_password, this))
        return;
    if (m_protect->IsChecked()) {
        // Switching off clears the mark but keeps m_password, so Apply stores the password along
        // with the cleared flag.
        m_protect->SetCheck(FALSE);
        return;
    }
    std::string password;
    // The new password goes into a local first, so giving up at this second prompt leaves the old
    // one in place.
    if (!PromptNewSettingsPassword(password, this))
        return;
    m_password = password;
    // Set by hand, as this button was not put in toggle mode; the mark and the new password change
    // together.
    m_protect->SetCheck(TRUE);
}

void CSettPanel3::Apply()
{
    CSystemSettings* settings = SystemSettingsOf(m_root);
    if (!settings)
        return;
    // Flag and password are written as a pair. When the operator changed nothing, these are the
    // values read at opening.
    settings->SetArchQuestion(m_protect->IsChecked());
    settings->SetArchFiles(m_password);
}
