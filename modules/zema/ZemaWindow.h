#pragma once
// The display program's main window: shows what it was started for (the
// mode and the source) and is found by the client under the title
// "VIDEO-SERVER-A" on the window bus, which also brings its close request.
//
// Going full screen (the button, F11 or a double click; Escape or the same
// again gives the monitor back) tells the client which monitor it takes:
// the registered message "KESTRO ZEM-A DISPLAY" goes to the client's main
// window with wParam the program's process id (its window's identity on the
// bus) and lParam the monitor's number in the low 16 bits, 1 in the high 16
// bits when it takes the monitor, 0 when it gives it back. A window that
// closes while full screen gives its monitor back first, so the client never
// keeps its own video switched off for a program that is gone.
//
// GUI thread only.

#include "modules/zema/ZemaCommandLine.h"
#include "platform/base/Types.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class CWindowEndpoint;
class QLabel;
class QPushButton;
class QSocketNotifier;

inline constexpr char kZemaWindowTitle[] = "VIDEO-SERVER-A";
inline constexpr char kZemaClientWindowTitle[] = "ZUVIZ-IRUDUD-A";

class CZemaWindow : public QWidget {
    Q_OBJECT
public:
    // Where the display message goes; by default to the client's window.
    using Sender = std::function<void(WPARAM, LPARAM)>;

    CZemaWindow(const CZemaCommandLine& commandLine, bool passwordReceived, const std::string& programName,
                QWidget* parent = nullptr);
    ~CZemaWindow() override;

    // Publishes the window under its title; false when the bus is not there
    // (the program still shows its window, but the client cannot find it).
    bool Publish();
    void SetSender(Sender sender) { m_sender = std::move(sender); }
    // Onto the monitor of -monitor, when that monitor exists.
    void PlaceOnMonitor();
    void SetFullScreen(bool on);
    // The monitor taken while full screen, else -1.
    int GetTakenMonitor() const { return m_takenMonitor; }
    QString GetSourceText() const;
    QString GetModeText() const;

    static LPARAM MakeDisplayParam(int monitor, bool takes);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Send(int monitor, bool takes);

    CZemaCommandLine m_commandLine;
    Sender m_sender;
    std::unique_ptr<CWindowEndpoint> m_endpoint;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QLabel* m_mode = nullptr;
    QLabel* m_source = nullptr;
    QPushButton* m_fullScreen = nullptr;
    int m_takenMonitor = -1;
};
