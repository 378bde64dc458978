#pragma once
// The USER and shell services the windows call that reach outside the
// program: the system message box and beeps, the common dialogs (files,
// folders, printer choice), the notification-area icon, the monitors and
// printing. Each is an interface with a Qt-backed implementation; tests swap
// in the fakes of FakeUiServices.h with CScopedUiServices, so that no test
// opens a real dialog, beeps or prints.
//
// Threads: GUI thread only (the Qt implementations need the QApplication).

#include "platform/ui/DrawContext.h"
#include "platform/msg/Message.h"
#include "platform/ui/GdiTypes.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// Message-box types and results, with the Windows numbers that callers test.
inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_OKCANCEL = 0x01;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x02;
inline constexpr UINT MB_YESNOCANCEL = 0x03;
inline constexpr UINT MB_YESNO = 0x04;
inline constexpr UINT MB_RETRYCANCEL = 0x05;
inline constexpr UINT MB_TYPEMASK = 0x0F;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_TOPMOST = 0x40000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Mouse notifications of the tray icon come as the window messages that carry
// them (WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN: the X tray host
// reports a click and the context click as the button goes down), or as:
inline constexpr UINT NIN_BALLOONUSERCLICK = 0x0405;
// Balloon icons.
inline constexpr int NIIF_NONE = 0;
inline constexpr int NIIF_INFO = 1;
inline constexpr int NIIF_WARNING = 2;
inline constexpr int NIIF_ERROR = 3;

class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    // The system message box; answers one of the ID values.
    virtual int Show(QWidget* owner, const std::string& text, const std::string& caption, UINT type) = 0;
};

class IBeepService {
public:
    virtual ~IBeepService() = default;
    // MessageBeep: type 0 or an MB_ICON value.
    virtual void Beep(UINT type) = 0;
};

class ICommonDialogs {
public:
    virtual ~ICommonDialogs() = default;
    // Each answers nullopt when the user cancels.
    virtual std::optional<std::string> BrowseForFolder(QWidget* owner, const std::string& title,
                                                       const std::string& start) = 0;
    virtual std::optional<std::string> OpenFileName(QWidget* owner, const std::string& title,
                                                    const std::string& start, const std::string& filter) = 0;
    virtual std::optional<std::string> SaveFileName(QWidget* owner, const std::string& title,
                                                    const std::string& start, const std::string& filter) = 0;
    // The print dialog: the chosen printer's name.
    virtual std::optional<std::string> ChoosePrinter(QWidget* owner, const std::string& current) = 0;
};

class ITrayService {
public:
    virtual ~ITrayService() = default;
    using EventHandler = std::function<void(UINT id, UINT mouseMessage)>;
    virtual bool IsAvailable() = 0;
    virtual bool Add(UINT id, const QImage& icon, const std::string& tip, EventHandler onEvent) = 0;
    virtual bool Modify(UINT id, const QImage& icon, const std::string& tip) = 0;
    virtual bool ShowBalloon(UINT id, const std::string& title, const std::string& text, UINT timeoutMs,
                             int icon) = 0;
    virtual bool Remove(UINT id) = 0;
};

struct MonitorInfo {
    RECT monitor;   // rcMonitor: the whole screen, in virtual-screen coordinates
    RECT work;      // rcWork: without task bars and panels
    bool primary = false;
    std::string name;
};

class IMonitorService {
public:
    virtual ~IMonitorService() = default;
    // In enumeration order, the primary monitor first.
    virtual std::vector<MonitorInfo> Monitors() = 0;
};

class IPrintJob {
public:
    virtual ~IPrintJob() = default;
    // The printable page in device pixels.
    virtual SIZE PageSize() const = 0;
    virtual CDrawContext& Context() = 0;
    virtual bool NewPage() = 0;
    // Ends the document and sends it; false when the printer refused it.
    virtual bool End() = 0;
    virtual void Abort() = 0;
};

// The printer that writes a PDF file: the Qt service lists it after the
// system's printers and asks for the file with the save-file dialog when a
// document starts on it.
inline constexpr const char* kPdfPrinterName = "PDF file";

class IPrintService {
public:
    virtual ~IPrintService() = default;
    virtual std::vector<std::string> Printers() = 0;
    virtual std::string DefaultPrinter() = 0;
    // Null when the printer is unknown or cannot start a document.
    virtual std::unique_ptr<IPrintJob> StartDoc(const std::string& printer, const std::string& docName,
                                                bool landscape) = 0;
};

struct UiServices {
    IMessageBoxService* messageBox = nullptr;
    IBeepService* beep = nullptr;
    ICommonDialogs* dialogs = nullptr;
    ITrayService* tray = nullptr;
    IMonitorService* monitors = nullptr;
    IPrintService* printing = nullptr;
};

// The services in use: the Qt ones unless a CScopedUiServices replaced them.
const UiServices& GetUiServices();

// Replaces the services for its lifetime (null members keep the current
// one), and restores the previous set afterwards.
class CScopedUiServices {
public:
    explicit CScopedUiServices(const UiServices& replacement);
    ~CScopedUiServices();
    CScopedUiServices(const CScopedUiServices&) = delete;
    CScopedUiServices& operator=(const CScopedUiServices&) = delete;

private:
    UiServices m_previous;
};

// Conveniences over the current services, with the Win32 names.
int SystemMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type);
void MessageBeep(UINT type);
std::vector<MonitorInfo> EnumDisplayMonitors();
// The index of the monitor that holds the point, or the nearest one; -1
// when there are no monitors.
int MonitorFromPointNearest(POINT p);
int MonitorFromRectNearest(const RECT& r);
