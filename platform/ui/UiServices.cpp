/*
 * Puts Qt behind the service interfaces and keeps one shared set of pointers to the services in
 * use. The free functions fetch that set on each call, so a scoped replacement takes effect at
 * once, also inside the PDF printer, which asks for its file through the current dialog service.
 * Strings pass through AnsiToQString on the way into Qt and QStringToAnsi on the way out. The
 * nearest-monitor searches work on whatever list the current monitor service returns, and their
 * results are indexes into that list.
 */
#include "platform/ui/UiServices.h"

#include "platform/ui/QtText.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>

#include <climits>
#include <map>

namespace {

// Builds a fresh modal box for each call and translates between the Windows type bits and ids and
// Qt's buttons.
class QtMessageBox final : public IMessageBoxService {
public:
    int Show(QWidget* owner, const std::string& text, const std::string& caption, UINT type) override
    {
        QMessageBox box(owner);
        box.setTextFormat(Qt::PlainText);  // texts name servers and cameras: never markup
        box.setText(AnsiToQString(text));
        box.setWindowTitle(AnsiToQString(caption));
        // The icon and the button set sit in separate bits of type: 0x24 splits into 0x20, the
        // question icon, and 0x04, Yes and No.
        switch (type & MB_ICONMASK) {
        case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct Button {
            QMessageBox::StandardButton qt;
            int id;
        };
        // Pairs each Qt button with its Windows id. The list serves twice: to fill the box, and to
        // turn the answer back into an id.
        std::vector<Button> buttons;
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
        }
        QMessageBox::StandardButtons set;
        for (const Button& b : buttons)
            set |= b.qt;
        box.setStandardButtons(set);
        // Must come before exec, since changing the flags of a window already shown hides it.
        if (type & MB_TOPMOST)
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
        // exec runs a nested event loop, so timers and other events of the program are handled
        // while the box is open.
        const int answer = box.exec();
        for (const Button& b : buttons)
            if (b.qt == answer)
                return b.id;
        // Closed without a button: Windows answers Cancel where there is one.
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : ((type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL);
    }
};

class QtBeep final : public IBeepService {
public:
    // Qt has a single beep, so the type makes no difference here.
    void Beep(UINT) override { QApplication::beep(); }
};

// Wraps Qt's modal dialogs. The file and folder calls return an empty string on cancel, which
// becomes nullopt here.
class QtDialogs final : public ICommonDialogs {
public:
    std::optional<std::string> BrowseForFolder(QWidget* owner, const std::string& title,
                                               const std::string& start) override
    {
        const QString dir = QFileDialog::getExistingDirectory(owner, AnsiToQString(title), AnsiToQString(start));
        if (dir.isEmpty())
            return std::nullopt;
        return QStringToAnsi(dir);
    }
    std::optional<std::string> OpenFileName(QWidget* owner, const std::string& title, const std::string& start,
                                            const std::string& filter) override
    {
        // The filter is handed on to Qt and so has to be in Qt's form, such as "PDF (*.pdf)".
        const QString file =
            QFileDialog::getOpenFileName(owner, AnsiToQString(title), AnsiToQString(start), AnsiToQString(filter));
        if (file.isEmpty())
            return std::nullopt;
        return QStringToAnsi(file);
    }
    std::optional<std::string> SaveFileName(QWidget* owner, const std::string& title, const std::string& start,
                                            const std::string& filter) override
    {
        const QString file =
            QFileDialog::getSaveFileName(owner, AnsiToQString(title), AnsiToQString(start), AnsiToQString(filter));
        if (file.isEmpty())
            return std::nullopt;
        return QStringToAnsi(file);
    }
    std::optional<std::string> ChoosePrinter(QWidget* owner, const std::string& current) override
    {
        QPrinter printer;
        if (!current.empty())
            printer.setPrinterName(AnsiToQString(current));
        // The dialog works on the printer object itself, so the user's choice is read from that
        // object afterwards.
        QPrintDialog dialog(&printer, owner);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // Print-to-PDF has no system printer behind it. Answering with the special name lets
        // StartDoc recognise the choice later.
        if (printer.outputFormat() == QPrinter::PdfFormat)
            return std::string(kPdfPrinterName);
        return QStringToAnsi(printer.printerName());
    }
};

// Keeps one icon per id. The map holds QPointers because the application object owns the icons: an
// entry turns null when Qt deletes its icon, and the methods treat such an entry as no icon.
class QtTray final : public ITrayService {
public:
    bool IsAvailable() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    bool Add(UINT id, const QImage& icon, const std::string& tip, EventHandler onEvent) override
    {
        // Without a notification area an icon would never show: say so,
        // so that the caller keeps its window or notice where it can be seen.
        if (!IsAvailable() || (m_icons.count(id) && m_icons[id]))
            return false;
        // Owned by the application object, so that an icon nobody removed
        // goes with it and not at static destruction after it.
        QPointer<QSystemTrayIcon> tray = new QSystemTrayIcon(QIcon(QPixmap::fromImage(icon)), qApp);
        tray->setToolTip(PlainTextForDisplay(AnsiToQString(tip)));
        // The lambda holds its own copies of the id and handler, and using the icon as context
        // ends the connection when the icon is deleted.
        QObject::connect(tray, &QSystemTrayIcon::activated, tray,
                         [id, onEvent](QSystemTrayIcon::ActivationReason reason) {
                             if (!onEvent)
                                 return;
                             switch (reason) {
                             case QSystemTrayIcon::Trigger: onEvent(id, WM_LBUTTONDOWN); break;
                             case QSystemTrayIcon::DoubleClick: onEvent(id, WM_LBUTTONDBLCLK); break;
                             case QSystemTrayIcon::Context: onEvent(id, WM_RBUTTONDOWN); break;
                             // Other activations, such as a middle click, are not reported.
                             default: break;
                             }
                         });
        QObject::connect(tray, &QSystemTrayIcon::messageClicked, tray, [id, onEvent] {
            if (onEvent)
                onEvent(id, NIN_BALLOONUSERCLICK);
        });
        tray->show();
        m_icons[id] = tray;
        return true;
    }
    bool Modify(UINT id, const QImage& icon, const std::string& tip) override
    {
        auto it = m_icons.find(id);
        if (it == m_icons.end() || !it->second)
            return false;
        // A null image keeps the present icon, so a caller can change the tip alone. The tip is
        // replaced each time, even by an empty one.
        if (!icon.isNull())
            it->second->setIcon(QIcon(QPixmap::fromImage(icon)));
        it->second->setToolTip(PlainTextForDisplay(AnsiToQString(tip)));
        return true;
    }
    bool ShowBalloon(UINT id, const std::string& title, const std::string& text, UINT timeoutMs, int icon) override
    {
        auto it = m_icons.find(id);
        if (it == m_icons.end() || !it->second || !IsAvailable() || !QSystemTrayIcon::supportsMessages())
            return false;
        // NIIF_NONE and unknown values stay without an icon.
        QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
        if (icon == NIIF_INFO)
            kind = QSystemTrayIcon::Information;
        else if (icon == NIIF_WARNING)
            kind = QSystemTrayIcon::Warning;
        else if (icon == NIIF_ERROR)
            kind = QSystemTrayIcon::Critical;
        // Qt takes a signed int, so a larger timeout is capped: 0xFFFFFFFF becomes 2147483647 and
        // not a negative number.
        it->second->showMessage(PlainTextForDisplay(AnsiToQString(title)), PlainTextForDisplay(AnsiToQString(text)), kind,
                                static_cast<int>(std::min<UINT>(timeoutMs, INT_MAX)));
        return true;
    }
    bool Remove(UINT id) override
    {
        auto it = m_icons.find(id);
        if (it == m_icons.end())
            return false;
        // Read before the delete, which sets the QPointer to null. An entry whose icon Qt has
        // already deleted is still erased, but the answer is false.
        const bool existed = !it->second.isNull();
        delete it->second.data();
        m_icons.erase(it);
        return existed;
    }

private:
    std::map<UINT, QPointer<QSystemTrayIcon>> m_icons;
};

class QtMonitors final : public IMonitorService {
public:
    std::vector<MonitorInfo> Monitors() override
    {
        std::vector<MonitorInfo> out;
        // The primary screen is added first and then skipped in the loop, which keeps the promised
        // order whatever order Qt lists them in. With no primary screen, the others are listed
        // unmarked.
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (primary)
            out.push_back(Info(primary, true));
        for (const QScreen* s : QGuiApplication::screens())
            if (s != primary)
                out.push_back(Info(s, false));
        return out;
    }

private:
    static MonitorInfo Info(const QScreen* s, bool primary)
    {
        return MonitorInfo{FromQRect(s->geometry()), FromQRect(s->availableGeometry()), primary,
                           QStringToAnsi(s->name())};
    }
};

// One document being printed. An active painter means that the document is open: End and Abort
// close it, and the destructor aborts one still open, so a job dropped halfway isn't sent as if
// complete.
class QtPrintJob final : public IPrintJob {
public:
    // Giving the painter its device starts the document at once, and a failure shows only as an
    // inactive painter, which Started reports. The members are declared in the order they depend
    // on each other: printer, painter, context. They are destroyed in reverse, so the printer
    // outlives the painter.
    QtPrintJob(std::unique_ptr<QPrinter> printer) : m_printer(std::move(printer)), m_painter(m_printer.get())
    {
        m_context = std::make_unique<CDrawContext>(m_painter);
    }
    ~QtPrintJob() override
    {
        if (m_painter.isActive())
            Abort();
    }
    bool Started() const { return m_painter.isActive(); }
    SIZE PageSize() const override { return SIZE{m_printer->width(), m_printer->height()}; }
    // Valid only until End or Abort, which destroy the context.
    CDrawContext& Context() override { return *m_context; }
    bool NewPage() override { return m_printer->newPage(); }
    bool End() override
    {
        // The context is built on the painter, so it goes first. After a successful end the
        // painter is inactive and the destructor has nothing to abort.
        m_context.reset();
        return m_painter.end();
    }
    void Abort() override
    {
        // The abort has to precede the painter's end, because ending the painter normally
        // completes the document.
        m_printer->abort();
        m_context.reset();
        m_painter.end();
    }

private:
    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    std::unique_ptr<CDrawContext> m_context;
};

class QtPrinting final : public IPrintService {
public:
    std::vector<std::string> Printers() override
    {
        std::vector<std::string> out;
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            out.push_back(QStringToAnsi(name));
        // Added last, and present even when the system has no printers.
        out.push_back(kPdfPrinterName);
        return out;
    }
    std::string DefaultPrinter() override { return QStringToAnsi(QPrinterInfo::defaultPrinterName()); }
    std::unique_ptr<IPrintJob> StartDoc(const std::string& printer, const std::string& docName,
                                        bool landscape) override
    {
        std::unique_ptr<QPrinter> qprinter;
        if (printer == kPdfPrinterName) {
            // CUPS printer names have no blanks, so this name is never a
            // system printer's.
            ICommonDialogs* dialogs = GetUiServices().dialogs;
            // The document name serves as both dialog title and suggested file: "Report" suggests
            // "Report.pdf". Cancelling yields a null job, just as an unknown printer does.
            const std::optional<std::string> file =
                dialogs ? dialogs->SaveFileName(nullptr, docName, docName + ".pdf", "PDF (*.pdf)") : std::nullopt;
            if (!file || file->empty())
                return nullptr;
            qprinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
            qprinter->setOutputFormat(QPrinter::PdfFormat);
            qprinter->setOutputFileName(AnsiToQString(*file));
        } else {
            const QPrinterInfo info = QPrinterInfo::printerInfo(AnsiToQString(printer));
            if (info.isNull())
                return nullptr;
            qprinter = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        }
        // Name and orientation must be set before the job is built, since building it begins the
        // document.
        qprinter->setDocName(AnsiToQString(docName));
        qprinter->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        auto job = std::make_unique<QtPrintJob>(std::move(qprinter));
        // A job that failed to start has an inactive painter, so destroying it here triggers no
        // abort.
        if (!job->Started())
            return nullptr;
        return job;
    }
};

// The single mutable set behind GetUiServices and CScopedUiServices. The function-local statics
// are built on the first call, and the Qt services themselves live until the program exits.
UiServices& Current()
{
    static QtMessageBox messageBox;
    static QtBeep beep;
    static QtDialogs dialogs;
    static QtTray tray;
    static QtMonitors monitors;
    static QtPrinting printing;
    static UiServices services{&messageBox, &beep, &dialogs, &tray, &monitors, &printing};
    return services;
}

// Squared distance from a point to a rectangle, 0 exactly when the point is inside. Right and
// bottom lie outside, hence the + 1: for x from 0 to 1920, a point at x = 1920 has dx = 1 and one
// at 1919 has 0. Squares keep the order of distances without a root.
long long DistanceSquared(const RECT& r, POINT p)
{
    const long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    const long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

}  // namespace

// The reference is to the live set, so one kept by a caller also shows later replacements.
const UiServices& GetUiServices()
{
    return Current();
}

// The old set is copied before any pointer changes. The pointers are not owned, so the replacement
// services must outlive this object.
CScopedUiServices::CScopedUiServices(const UiServices& replacement) : m_previous(Current())
{
    UiServices& s = Current();
    if (replacement.messageBox)
        s.messageBox = replacement.messageBox;
    if (replacement.beep)
        s.beep = replacement.beep;
    if (replacement.dialogs)
        s.dialogs = replacement.dialogs;
    if (replacement.tray)
        s.tray = replacement.tray;
    if (replacement.monitors)
        s.monitors = replacement.monitors;
    if (replacement.printing)
        s.printing = replacement.printing;
}

// Restores the whole set, not just the members replaced. Nested scopes must therefore end in
// reverse order, or an older set would overwrite a newer one.
CScopedUiServices::~CScopedUiServices()
{
    Current() = m_previous;
}

int SystemMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type)
{
    // No null check is needed: the set starts full, and null replacements are skipped.
    return GetUiServices().messageBox->Show(owner, text, caption, type);
}

void MessageBeep(UINT type)
{
    GetUiServices().beep->Beep(type);
}

std::vector<MonitorInfo> EnumDisplayMonitors()
{
    return GetUiServices().monitors->Monitors();
}

int MonitorFromPointNearest(POINT p)
{
    const std::vector<MonitorInfo> monitors = EnumDisplayMonitors();
    int best = -1;
    long long bestDistance = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const long long d = DistanceSquared(monitors[i].monitor, p);
        // The first monitor is taken unconditionally, later ones only when strictly nearer, so a
        // tie goes to the lower index.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

// Picks the monitor that shows the largest part of the rectangle. A rectangle from x = 1800 to
// 2000, 100 high, across two screens that meet at 1920 covers 12000 and 8000 pixels, so the left
// one wins. Equal areas go to the lower index.
int MonitorFromRectNearest(const RECT& r)
{
    const std::vector<MonitorInfo> monitors = EnumDisplayMonitors();
    int best = -1;
    long long bestArea = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        RECT overlap;
        if (!IntersectRect(&overlap, &monitors[i].monitor, &r))
            continue;
        const long long area = static_cast<long long>(overlap.Width()) * overlap.Height();
        if (area > bestArea) {
            best = static_cast<int>(i);
            bestArea = area;
        }
    }
    if (best >= 0)
        return best;
    // Reached when nothing overlaps, for instance with a window left on a screen since unplugged
    // or a rectangle without area. The centre then decides, and -1 comes back only when there are
    // no monitors.
    return MonitorFromPointNearest(POINT{r.left + r.Width() / 2, r.top + r.Height() / 2});
}
