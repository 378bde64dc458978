// The stand-in GUI module: the module interfaces the client asks for, as Qt
// dialogs of the program's own process (the module runs on the GUI thread
// of the program that loaded it). Every interface object has static storage
// and lives as long as the library; counting does nothing.
//
// Answers can be scripted (IGuiModuleScript): while an answer of a kind is
// queued, the call takes it instead of opening a window, and every call is
// logged, so tests and unattended runs never wait for an operator.

#include "framework/interfaces/DisplayPatternInterface.h"
#include "framework/interfaces/GuiModule.h"
#include "platform/ui/EnterOnRelease.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// extern "C" keeps the function's name unmangled, so a loader can look it up by its plain name;
// the visibility attribute keeps it exported even when the library is built with hidden symbols.
#define ZEMX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The values the Win32 message box answers and takes.
constexpr UINT kMbTypeMask = 0x0F;
// These are values of the type field after masking with kMbTypeMask; any other value is shown with
// a single OK button.
constexpr UINT kMbOkCancel = 1, kMbYesNoCancel = 3, kMbYesNo = 4;
constexpr int kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;

// The position in this table is the language number: the dialog shows the codes in this order and
// hands back the chosen index, so 0 is "en" and 2 is "es". Reordering the table changes the
// meaning of numbers a caller already holds, and a new length must also go into the range check in
// RunDialog.
const char* const kLanguageCodes[] = {"en", "de", "es", "pl", "fr", "hu", "et", "fi", "he", "ru", "sl",
                                      "it", "pt-BR", "cs", "sk", "lv", "el", "ja", "zh", "da", "sv"};
const char* const kDisplayFormats[] = {"4x3", "16x9", "16x10"};

// Base of the interface objects here. Release never deletes, so an unbalanced count does no harm,
// and QueryInterface refuses every id after clearing the result: an interface is reached through
// CGuiModule::GetInterface, not from another interface.
template <typename Interface>
class TStatic : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

// The script: queued answers by kind and the log of calls.
class CScript final : public TStatic<IGuiModuleScript> {
public:
    // Answers of one kind are handed out in the order they were queued, and the kinds do not
    // affect each other. A null answer is stored as an empty one, which still counts as an answer
    // and keeps the window closed where the text is not looked at.
    void QueueAnswer(const char* kind, const char* answer) override
    {
        std::lock_guard lock(m_lock);
        m_answers[kind ? kind : ""].push_back(answer ? answer : "");
    }
    // Returns the size needed for the whole log including its closing zero, whatever the capacity,
    // so a caller can ask with a null buffer first and then fetch. The lines "shown 1" and "number
    // 2" make 7 + 1 + 8 = 16 characters, so the result is 17. A smaller buffer gets the start of
    // the log, still closed with a zero.
    LONG GetCallLog(char* out, LONG capacity) override
    {
        std::lock_guard lock(m_lock);
        std::string text;
        for (const std::string& line : m_log)
            text += (text.empty() ? "" : "\n") + line;
        if (out && capacity > 0) {
            const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
            std::memcpy(out, text.data(), n);
            out[n] = 0;
        }
        return static_cast<LONG>(text.size() + 1);
    }
    void Reset() override
    {
        std::lock_guard lock(m_lock);
        m_answers.clear();
        m_log.clear();
    }

    // Locks by itself, as does Take; the mutex is not recursive, so neither may be called with
    // m_lock held. The modules call them one after the other and open a window only after both
    // have returned, so another thread can go on queueing answers and reading the log while a
    // dialog is open.
    void Log(const std::string& line)
    {
        std::lock_guard lock(m_lock);
        m_log.push_back(line);
    }
    // The next scripted answer of the kind, when one is queued.
    bool Take(const std::string& kind, std::string& answer)
    {
        std::lock_guard lock(m_lock);
        auto it = m_answers.find(kind);
        // A kind whose answers have all been taken keeps its empty queue in the map, so finding
        // the kind is not enough. When nothing is queued, answer is left as it was.
        if (it == m_answers.end() || it->second.empty())
            return false;
        answer = it->second.front();
        it->second.pop_front();
        return true;
    }

private:
    // Guards both containers below, since a script may be fed from a thread other than the one
    // that makes the calls.
    std::mutex m_lock;
    std::map<std::string, std::deque<std::string>> m_answers;
    std::vector<std::string> m_log;
};
// Shared by all the interface objects of the module, which log to it and take answers from it. It
// is defined before g_module, so it is constructed earlier and destroyed later than the objects
// that use it.
CScript g_script;

// The window handles passed to the interfaces are ignored; the program's active window becomes the
// parent instead. This may be null, and the dialog then opens without a parent.
QWidget* Owner()
{
    return QApplication::activeWindow();
}

// Every window of the module runs this way: an Enter that confirms it ends
// here and never reaches the window the caller opens next.
int Exec(QDialog& dialog)
{
    // The guard is a local, so it is in place for the whole run of the dialog and goes away only
    // after exec() has returned. What the result means depends on the dialog: a QMessageBox gives
    // the standard button pressed, the others give Accepted or Rejected.
    CEnterOnRelease enter(dialog);
    return dialog.exec();
}

// "key=value;key=value" into a map.
std::map<std::string, std::string> ParsePairs(const std::string& text)
{
    std::map<std::string, std::string> pairs;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further ';' find returns npos, and the minimum turns that into the end of the
        // text. For "a=1;b=2" the items are 0 to 3 and 4 to 7; start then becomes 8, past the size
        // of 7, and the loop ends.
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string item = text.substr(start, end - start);
        const size_t eq = item.find('=');
        // An item without '=' is skipped. The first '=' splits, so a value may contain more of
        // them, and a key given twice keeps its last value.
        if (eq != std::string::npos)
            pairs[item.substr(0, eq)] = item.substr(eq + 1);
        start = end + 1;
    }
    return pairs;
}

// Accepts the text only if all of it is used as a number. On failure out keeps its value, which
// the callers rely on to leave a caller's variable unchanged.
bool ToLong(const std::string& text, LONG& out)
{
    try {
        size_t used = 0;
        const long value = std::stol(text, &used);
        // stol stops at the first character that does not fit, so "12x" gives 12 with used at 2 of
        // 3 and is refused here. Text without a number, or one too large for long, makes stol
        // throw and ends in the catch below.
        if (used != text.size())
            return false;
        out = static_cast<LONG>(value);
        return true;
    } catch (...) {
        return false;
    }
}

class CMessageBoxModule final : public TStatic<IMessageBoxModule> {
public:
    int ShowMessage(HWND, const char* text, const char* caption, UINT type) override
    {
        // Logged before the script is asked, so the log holds the call whether a scripted answer
        // or a window served it.
        g_script.Log(std::string("messagebox ") + (text ? text : ""));
        std::string answer;
        LONG id = 0;
        if (g_script.Take("messagebox", answer) && ToLong(answer, id))
            return id;
        QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption ? caption : ""),
                        QString::fromUtf8(text ? text : ""), QMessageBox::NoButton, Owner());
        // Bits above the mask are dropped, so a type of 0x24 is treated as 4 and shows Yes and No.
        switch (type & kMbTypeMask) {
        case kMbOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case kMbYesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
        case kMbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        default: box.setStandardButtons(QMessageBox::Ok); break;
        }
        // Qt's button values differ from the Win32 ones the caller expects, so they are translated
        // here. A scripted answer skips this step and must already be a Win32 number, such as 7
        // for No.
        switch (Exec(box)) {
        case QMessageBox::Yes: return kIdYes;
        case QMessageBox::No: return kIdNo;
        case QMessageBox::Cancel: return kIdCancel;
        default: return kIdOk;
        }
    }

    int ReportMessage(const char* text, const char* caption, const char* checkText, BOOL* checked, LONG,
                      LONG) override
    {
        g_script.Log(std::string("report ") + (text ? text : ""));
        // Cleared first, so the caller never reads back what it passed in. The return value is
        // kIdOk on both paths; the state of the check box is the actual answer.
        if (checked)
            *checked = FALSE;
        std::string answer;
        if (g_script.Take("report", answer)) {
            if (checked)
                *checked = answer == "1" ? TRUE : FALSE;
            return kIdOk;
        }
        QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption ? caption : ""),
                        QString::fromUtf8(text ? text : ""), QMessageBox::Ok, Owner());
        // The box owns the check box, so its state has to be read before the box goes out of scope
        // at the end of the method.
        auto* check = new QCheckBox(QString::fromUtf8(checkText ? checkText : ""), &box);
        box.setCheckBox(check);
        Exec(box);
        if (checked)
            *checked = check->isChecked() ? TRUE : FALSE;
        return kIdOk;
    }

    void Message(const char* text, HWND) override
    {
        g_script.Log(std::string("message ") + (text ? text : ""));
        std::string answer;
        // Any queued answer of this kind suppresses the window; its text is not looked at.
        if (g_script.Take("message", answer))
            return;
        QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromUtf8(text ? text : ""), QMessageBox::Ok,
                        Owner());
        Exec(box);
    }
};

// Copies as much as fits and always closes with a zero: a capacity of 6 turns "operator" into
// "opera". Capacity counts bytes including the zero; a null buffer or a capacity below 1 is left
// alone.
void CopyText(const std::string& text, char* out, LONG capacity)
{
    if (!out || capacity <= 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

class CLoginModule final : public TStatic<ILoginModule> {
public:
    BOOL AskLogin(HWND, const char* title, char* user, LONG userCapacity, char* password,
                  LONG passwordCapacity) override
    {
        // The password is never logged.
        g_script.Log(std::string("login ") + (title ? title : ""));
        std::string answer;
        if (g_script.Take("login", answer)) {
            // A scripted login is the user name and the password with a newline between them. The
            // first newline splits, so "operator\nsecret" is cut at position 8. An answer without
            // one counts as a cancelled dialog, and neither buffer is changed.
            const size_t nl = answer.find('\n');
            if (answer == "cancel" || nl == std::string::npos)
                return FALSE;
            CopyText(answer.substr(0, nl), user, userCapacity);
            CopyText(answer.substr(nl + 1), password, passwordCapacity);
            return TRUE;
        }
        QDialog dialog(Owner());
        dialog.setWindowTitle(QString::fromUtf8(title ? title : "Login"));
        auto* form = new QFormLayout(&dialog);
        // The user buffer is read as well as written: its text is offered as the name, so it must
        // hold a zero-terminated string on entry. The password field starts empty whatever its
        // buffer holds.
        auto* name = new QLineEdit(QString::fromUtf8(user ? user : ""), &dialog);
        auto* secret = new QLineEdit(&dialog);
        secret->setEchoMode(QLineEdit::Password);
        form->addRow("User", name);
        form->addRow("Password", secret);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(buttons);
        // Both buffers are written only after this check, so a cancelled dialog leaves them as
        // they were.
        if (Exec(dialog) != QDialog::Accepted)
            return FALSE;
        CopyText(name->text().toStdString(), user, userCapacity);
        CopyText(secret->text().toStdString(), password, passwordCapacity);
        return TRUE;
    }

    // The stand-in keeps no operator accounts: it grants every login unless
    // the script refuses it. The password is never logged.
    BOOL Login(const char* user, const char*, LONG, LONG, LONG) override
    {
        g_script.Log(std::string("archive-login ") + (user ? user : ""));
        std::string answer;
        // This kind is separate from "login", so answers queued for the dialog of AskLogin are not
        // used up by this call. Only the text "1" grants; any other queued answer refuses.
        if (g_script.Take("archive-login", answer))
            return answer == "1" ? TRUE : FALSE;
        return TRUE;
    }
};

class CModuleDescription final : public TStatic<IModuleInterface8> {
public:
    DWORD GetModuleVersion() override { return 0x00010000; }
    const WCHAR* GetModuleTitle() override { return u"ZEMX GUI module"; }
};

// Pictures are drawn into a QImage of the caller's buffer, BGRA top-down
// (QImage's ARGB32 on a little-endian machine).
bool PrepareImage(CModuleImage* out, int width, int height, QImage& image)
{
    // The size is stored before the buffer is checked, so a caller with too small a buffer learns
    // what to provide and can call again. For a 32 by 24 picture that is 32 * 24 * 4 = 3072 bytes.
    if (!out)
        return false;
    out->width = width;
    out->height = height;
    if (!out->pixels || out->capacity < width * height * 4)
        return false;
    // This QImage only wraps the caller's memory and does not own it, so painting on it fills the
    // buffer directly. Do not keep a second copy of it while painting: QImage shares data between
    // copies and would move the painting into memory of its own.
    image = QImage(out->pixels, width, height, width * 4, QImage::Format_ARGB32);
    return true;
}

// Draws small pictures into buffers the caller owns. GetPicture first reduces its subject to cells
// measured as fractions of the picture, so the fixed divisions and the caller's patterns share the
// same drawing code in both sizes.
class CLayoutPictures final : public TStatic<ILayoutPictures> {
public:
    // The fixed pictures: one per screen-division symbol (single, quad,
    // nine, sixteen cells).
    static constexpr LONG kPictureCount = 4;

    LONG GetPictureCount() override { return kPictureCount; }

    BOOL GetPicture(LONG index, IDisplayPattern* pattern, LONG style, BOOL selected, CModuleImage* out) override
    {
        // Style 0 is the larger picture, any other style the smaller one; both have a 4:3 shape.
        const int width = style == 0 ? 32 : 20, height = style == 0 ? 24 : 15;
        std::vector<QRectF> cells;
        // A negative index asks for the picture of the given pattern; from 0 up the pattern is
        // ignored and a fixed picture is drawn.
        if (index < 0) {
            if (!pattern)
                return FALSE;
            POINT lattice{};
            pattern->GetLattice(&lattice);
            // The lattice is the divisor for every area below, so an empty one is refused before
            // anything is computed.
            if (lattice.x <= 0 || lattice.y <= 0)
                return FALSE;
            for (int i = 0; i < pattern->GetAreaCount(); ++i) {
                RECT a{};
                pattern->GetArea(&a, i);
                // Lattice units become fractions of the whole: on a lattice of 4 by 4, an area
                // from 2 to 4 across starts at 0.5 and is 0.5 wide.
                cells.emplace_back(double(a.left) / lattice.x, double(a.top) / lattice.y,
                                   double(a.right - a.left) / lattice.x, double(a.bottom - a.top) / lattice.y);
            }
        } else if (index < kPictureCount) {
            const int n = static_cast<int>(index) + 1; // 1, 2, 3, 4 cells a side
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    cells.emplace_back(double(x) / n, double(y) / n, 1.0 / n, 1.0 / n);
        } else {
            return FALSE;
        }
        QImage image;
        // Comes after the checks of index and pattern, so those failures leave the size in out
        // untouched, while a buffer that is too small still gets it filled in.
        if (!PrepareImage(out, width, height, image))
            return FALSE;
        // Covers every pixel, so nothing the buffer held before shows through between the cells.
        image.fill(selected ? QColor(255, 149, 107) : QColor(58, 62, 68));
        QPainter p(&image);
        p.setPen(QColor(20, 22, 24));
        p.setBrush(selected ? QColor(255, 214, 196) : QColor(150, 158, 168));
        // Cells are scaled into the picture less a one-pixel margin, and each is drawn one pixel
        // short because the outline adds a pixel at the right and bottom. With two cells a side
        // and a width of 32, they start at 1 and 16 and are 14 wide, so their outlines cover 1 to
        // 15 and 16 to 30.
        for (const QRectF& c : cells)
            p.drawRect(QRectF(1 + c.x() * (width - 2), 1 + c.y() * (height - 2), c.width() * (width - 2) - 1,
                              c.height() * (height - 2) - 1));
        return TRUE;
    }

    BOOL GetButtonPicture(LONG group, LONG, LONG button, LONG state, CModuleImage* out) override
    {
        // Group 0 is the inputs and group 1 the outputs; other groups are refused before out is
        // touched. An unknown state of a valid group keeps the grey lamp.
        if (group != 0 && group != 1)
            return FALSE;
        QImage image;
        if (!PrepareImage(out, 24, 24, image))
            return FALSE;
        // Inputs: idle, active, alarm kept. Outputs: off, on.
        QColor lamp(110, 116, 124);
        if (group == 0 && state == 1)
            lamp = QColor(220, 40, 40);
        else if (group == 0 && state == 2)
            lamp = QColor(240, 160, 40);
        else if (group == 1 && state == 1)
            lamp = QColor(60, 200, 90);
        // Clears the corners around the round lamp, which would otherwise keep whatever the
        // caller's buffer held.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(30, 30, 30));
        p.setBrush(lamp);
        p.drawEllipse(QRectF(2, 2, 20, 20));
        p.setPen(Qt::white);
        // Buttons are counted from 0 but labelled from 1.
        p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QString::number(button + 1));
        return TRUE;
    }
};

class CRegionalModule final : public TStatic<IRegionalModule> {
public:
    void SetLanguage(LONG index) override
    {
        m_language = index;
        g_script.Log("language " + std::to_string(index));
    }
    void SetDateFormat(LONG code) override
    {
        m_date = code;
        g_script.Log("date " + std::to_string(code));
    }
    void SetTimeFormat(LONG code) override
    {
        m_time = code;
        g_script.Log("time " + std::to_string(code));
    }

    // Language, time, date and format are both input and output: they seed the dialog and are
    // overwritten with the choice. Returns 1 when the values were confirmed and 0 when the dialog
    // was cancelled or one of the four pointers is null; such a call with a null pointer is not
    // logged either.
    LONG RunWizard(LONG* language, LONG* time, LONG* date, WCHAR* format, const WCHAR* product, LONG) override
    {
        if (!language || !time || !date || !format)
            return 0;
        std::u16string wide;
        // Reads at most the length of the format buffer, so a buffer without a closing zero is not
        // read past its end.
        for (int i = 0; i < kRegionalFormatChars && format[i]; ++i)
            wide.push_back(format[i]);
        const std::string formatText = QString::fromStdU16String(wide).toStdString();
        g_script.Log("wizard language=" + std::to_string(*language) + ";time=" + std::to_string(*time) +
                     ";date=" + std::to_string(*date) + ";format=" + formatText + ";product=" +
                     QString::fromStdU16String(product ? std::u16string(product) : u"").toStdString());
        std::string answer;
        if (g_script.Take("wizard", answer)) {
            const auto pairs = ParsePairs(answer);
            // A key missing from the answer, or one whose text is not a number, leaves the
            // caller's value. "language=2;date=1" changes those two and keeps the time.
            auto number = [&pairs](const char* key, LONG* value) {
                if (auto it = pairs.find(key); it != pairs.end())
                    ToLong(it->second, *value);
            };
            number("language", language);
            number("time", time);
            number("date", date);
            if (auto it = pairs.find("format"); it != pairs.end())
                WriteFormat(QString::fromStdString(it->second), format);
            return 1;
        }
        return RunDialog(language, time, date, format, QString::fromStdString(formatText));
    }

    LONG Wizard(LONG* language, LONG* time, LONG* date, const WCHAR* product, LONG reserved) override
    {
        // The same wizard; the display format it offers is not kept.
        WCHAR format[kRegionalFormatChars] = {};
        // The empty format makes the dialog preselect "4x3" and shows up in the log as "format="
        // with nothing after it. A format chosen in the dialog is written to this local array and
        // dropped.
        return RunWizard(language, time, date, format, product, reserved);
    }

private:
    static void WriteFormat(const QString& text, WCHAR* format)
    {
        // Cut one short of the buffer to leave room for the closing zero. The length is counted in
        // UTF-16 units, the same unit as WCHAR.
        const std::u16string wide = text.left(kRegionalFormatChars - 1).toStdU16String();
        std::memcpy(format, wide.data(), wide.size() * sizeof(WCHAR));
        format[wide.size()] = 0;
    }

    static LONG RunDialog(LONG* language, LONG* time, LONG* date, WCHAR* format, const QString& current)
    {
        QDialog dialog(Owner());
        dialog.setWindowTitle("Regional settings");
        auto* form = new QFormLayout(&dialog);
        auto* languages = new QComboBox(&dialog);
        for (const char* code : kLanguageCodes)
            languages->addItem(code);
        // A number outside the table, such as the -1 of a caller without a language yet,
        // preselects the first entry. 21 is the length of kLanguageCodes. Time and date fall back
        // to their first entry in the same way.
        languages->setCurrentIndex(*language >= 0 && *language < 21 ? static_cast<int>(*language) : 0);
        auto* times = new QComboBox(&dialog);
        times->addItems({"12-hour clock", "24-hour clock"});
        times->setCurrentIndex(*time == 1 ? 1 : 0);
        auto* dates = new QComboBox(&dialog);
        dates->addItems({"MM.dd.yyyy", "dd.MM.yyyy", "yyyy.MM.dd"});
        dates->setCurrentIndex(*date >= 0 && *date <= 2 ? static_cast<int>(*date) : 0);
        auto* formats = new QComboBox(&dialog);
        for (const char* f : kDisplayFormats)
            formats->addItem(f);
        // The list is not editable, so a format that is not in it selects nothing new and the
        // first entry stays chosen.
        formats->setCurrentText(current.isEmpty() ? QString("4x3") : current);
        form->addRow("Language", languages);
        form->addRow("Time", times);
        form->addRow("Date", dates);
        form->addRow("Screen format", formats);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(buttons);
        // The caller's values are written only after this point, so cancelling changes none of
        // them. What is stored are the list positions, so the order of the entries above is part
        // of the interface.
        if (Exec(dialog) != QDialog::Accepted)
            return 0;
        *language = languages->currentIndex();
        *time = times->currentIndex();
        *date = dates->currentIndex();
        WriteFormat(formats->currentText(), format);
        return 1;
    }

    LONG m_language = 0, m_date = 0, m_time = 0;
};

class CMainWindowModule final : public TStatic<IMainWindowModule> {
public:
    void SetShownState(LONG shown) override
    {
        m_shown = shown;
        g_script.Log("shown " + std::to_string(shown));
    }
    BOOL PromptUser(HWND, const char* text) override
    {
        g_script.Log(std::string("prompt ") + (text ? text : ""));
        std::string answer;
        // Only "1" means yes. As in the other scripted calls, one answer serves one call, so two
        // prompts need two answers.
        if (g_script.Take("prompt", answer))
            return answer == "1" ? TRUE : FALSE;
        QMessageBox box(QMessageBox::Question, QString(), QString::fromUtf8(text ? text : ""),
                        QMessageBox::Yes | QMessageBox::No, Owner());
        return Exec(box) == QMessageBox::Yes ? TRUE : FALSE;
    }

private:
    LONG m_shown = 0;
};

class CNumberEntry final : public TStatic<INumberEntry> {
public:
    BOOL AskNumber(HWND, LONG kind, LONG* number) override
    {
        g_script.Log("number " + std::to_string(kind));
        if (!number)
            return FALSE;
        std::string answer;
        // Text that is not a number works as a scripted cancel: the call returns FALSE and the
        // caller's number keeps its value.
        if (g_script.Take("number", answer))
            return ToLong(answer, *number) ? TRUE : FALSE;
        QInputDialog dialog(Owner());
        dialog.setInputMode(QInputDialog::IntInput);
        // The kind changes the label and the log line, not the range or the way the number is
        // returned.
        dialog.setLabelText(kind == 2 ? "Layout number" : "Number");
        dialog.setIntRange(0, 99999);
        dialog.setIntValue(0);
        if (Exec(dialog) != QDialog::Accepted)
            return FALSE;
        *number = dialog.intValue();
        return TRUE;
    }
};

// Owns one object for each interface except the script, which is the file-wide g_script. The
// pointers it hands out lead to its members, so they are valid while the library stays loaded and
// must not be deleted by the caller.
class CGuiModule final : public TStatic<IDllBase> {
public:
    BOOL Init() override { return TRUE; }
    // Drops the remaining answers and the log, so a caller that wants the log has to fetch it
    // before this runs.
    void Exit() override { g_script.Reset(); }
    // The result is a bare void*, which the caller casts back to the interface type that belongs
    // to the id. Each branch therefore converts to that interface first; returning the address of
    // the concrete object would be wrong wherever the interface is not at its start. An unknown or
    // null id gives null.
    void* GetInterface(const GUID* id) override
    {
        if (!id)
            return nullptr;
        if (*id == IID_IMessageBoxModule)
            return static_cast<IMessageBoxModule*>(&m_messageBox);
        if (*id == IID_ILoginModule)
            return static_cast<ILoginModule*>(&m_login);
        if (*id == IID_IModuleInterface8)
            return static_cast<IModuleInterface8*>(&m_description);
        // The interface behind this id is ILayoutPictures, and IID_IModuleInterface11 below stands
        // for IMainWindowModule; a caller has to cast to these types.
        if (*id == IID_IModuleInterface9)
            return static_cast<ILayoutPictures*>(&m_pictures);
        if (*id == IID_IRegionalModule)
            return static_cast<IRegionalModule*>(&m_regional);
        if (*id == IID_IModuleInterface11)
            return static_cast<IMainWindowModule*>(&m_mainWindow);
        if (*id == IID_INumberEntry)
            return static_cast<INumberEntry*>(&m_number);
        if (*id == IID_IGuiModuleScript)
            return static_cast<IGuiModuleScript*>(&g_script);
        return nullptr;
    }
    const WCHAR* GetName() override { return u"zemx_module_gui"; }

private:
    CMessageBoxModule m_messageBox;
    CLoginModule m_login;
    CModuleDescription m_description;
    CLayoutPictures m_pictures;
    CRegionalModule m_regional;
    CMainWindowModule m_mainWindow;
    CNumberEntry m_number;
};
CGuiModule g_module;

} // namespace

// The only way into the library: everything else sits in the unnamed namespace and is reached
// through the object returned here. The caller does not own it.
ZEMX_EXPORT IDllBase* GetDllIfBase()
{
    return &g_module;
}
