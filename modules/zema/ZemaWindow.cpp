/*
 * Shows the parsed start in a small window and keeps the client informed about the monitor it
 * covers. Button, keys and double clicks only ask for a window state through SetFullScreen; the
 * message to the client is sent from changeEvent, once Qt reports the new state, or from
 * closeEvent. Both share m_takenMonitor, which is -1 while nothing is taken and pairs each take
 * with one give-back. Requests from the bus arrive through a socket notifier set up by Publish, so
 * they need a running event loop.
 */
#include "modules/zema/ZemaWindow.h"

#include "framework/IpcProcess.h"
#include "framework/MonitorList.h"
#include "platform/sys/Process.h"
#include "platform/sys/WindowBus.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>

namespace {

QString ModeName(CZemaCommandLine::Mode mode)
{
    switch (mode) {
    case CZemaCommandLine::Mode::Client:
        return QStringLiteral("client mode");
    case CZemaCommandLine::Mode::Path:
        return QStringLiteral("path mode");
    case CZemaCommandLine::Mode::Remote:
        return QStringLiteral("remote mode");
    case CZemaCommandLine::Mode::None:
        break;
    }
    return QStringLiteral("no mode");
}

// Lists only the options that were given, joined at the end so that absent ones leave no stray
// commas; an empty result means the constructor adds no label.
QString DescribeOptions(const CZemaCommandLine& c)
{
    QStringList parts;
    if (c.GetMonitor())
        parts << QStringLiteral("monitor %1").arg(*c.GetMonitor());
    if (c.GetDisplayMode())
        parts << QStringLiteral("display %1").arg(*c.GetDisplayMode());
    if (!c.GetLanguage().empty())
        parts << QStringLiteral("language %1").arg(QString::fromStdString(c.GetLanguage()));
    if (c.GetCamera())
        parts << QStringLiteral("camera %1").arg(*c.GetCamera());
    if (c.GetPosition())
        parts << QStringLiteral("position %1").arg(*c.GetPosition());
    return parts.join(QStringLiteral(", "));
}

} // namespace

CZemaWindow::CZemaWindow(const CZemaCommandLine& commandLine, bool passwordReceived, const std::string& programName,
                         QWidget* parent)
    : QWidget(parent), m_commandLine(commandLine)
{
    setWindowTitle(QString::fromLatin1(kZemaWindowTitle));
    // Closing must only hide the window: its owner holds it on the stack or in a smart pointer and
    // destroys it itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    m_mode = new QLabel(QString::fromStdString(programName) + QStringLiteral(": ") + ModeName(commandLine.GetMode()),
                        this);
    QFont bold = m_mode->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    m_mode->setFont(bold);
    m_source = new QLabel(QString::fromStdString(commandLine.DescribeSource()), this);
    m_source->setWordWrap(true);
    layout->addWidget(m_mode);
    layout->addWidget(m_source);
    const QString options = DescribeOptions(commandLine);
    if (!options.isEmpty())
        layout->addWidget(new QLabel(options, this));
    if (commandLine.GetMode() == CZemaCommandLine::Mode::Remote)
        layout->addWidget(new QLabel(passwordReceived ? QStringLiteral("Password: handed over by the client")
                                                      : QStringLiteral("Password: none"),
                                     this));
    layout->addStretch(1);
    m_fullScreen = new QPushButton(QStringLiteral("Full screen"), this);
    layout->addWidget(m_fullScreen);
    connect(m_fullScreen, &QPushButton::clicked, this, [this] { SetFullScreen(!isFullScreen()); });
    resize(480, 320);
    // The default route finds the client by title at each send, so no connection to it is held
    // here. SetSender replaces it.
    m_sender = [](WPARAM wParam, LPARAM lParam) {
        PostRegisteredMessageToWindow(kZemaClientWindowTitle, kDisplayProgramMessageName, wParam, lParam);
    };
}

// Defined here because the header only forward-declares the types held by the unique_ptr members.
// Members go in reverse order, so the notifier ends before the endpoint whose descriptor it
// watches.
CZemaWindow::~CZemaWindow() = default;

bool CZemaWindow::Publish()
{
    m_endpoint = CWindowEndpoint::Publish(kZemaWindowTitle);
    if (!m_endpoint)
        return false;
    m_notifier = std::make_unique<QSocketNotifier>(m_endpoint->Descriptor(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        m_endpoint->Pump([this](const WindowRequest& request) {
            if (request.kind == WindowRequest::Kind::Close) {
                // close() runs closeEvent, so a request from the bus gives the monitor back just
                // as a click on the title bar does.
                close();
            } else if (request.kind == WindowRequest::Kind::BringToFront) {
                show();
                raise();
                activateWindow();
            }
        });
    });
    return true;
}

QString CZemaWindow::GetSourceText() const
{
    return m_source->text();
}

QString CZemaWindow::GetModeText() const
{
    return m_mode->text();
}

void CZemaWindow::PlaceOnMonitor()
{
    if (m_commandLine.GetMonitor())
        CMonitorList().MoveWindowToMonitor(this, *m_commandLine.GetMonitor(), FALSE);
}

void CZemaWindow::SetFullScreen(bool on)
{
    // Besides avoiding a repeated request, this keeps Escape from calling showNormal on a
    // maximized window, which would shrink it.
    if (on == isFullScreen())
        return;
    if (on)
        showFullScreen();
    else
        showNormal();
}

LPARAM CZemaWindow::MakeDisplayParam(int monitor, bool takes)
{
    // The mask keeps the number out of the flag bits: monitor 2 taken gives 0x10002, and -1 given
    // back gives 0xFFFF rather than setting the upper half.
    return static_cast<LPARAM>((static_cast<DWORD>(monitor) & 0xFFFFu) | (takes ? 0x10000u : 0u));
}

void CZemaWindow::Send(int monitor, bool takes)
{
    if (m_sender)
        m_sender(static_cast<WPARAM>(GetCurrentProcessId()), MakeDisplayParam(monitor, takes));
}

void CZemaWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool full = isFullScreen();
    m_fullScreen->setText(full ? QStringLiteral("Leave full screen") : QStringLiteral("Full screen"));
    // State changes also come for other reasons, such as minimizing, so m_takenMonitor decides
    // whether this one is new. A full screen window that already holds a monitor sends nothing
    // more.
    if (full && m_takenMonitor < 0) {
        // The monitor under the window now; the same number is given back,
        // whatever the window's place once it is normal again.
        const int monitor = MonitorFromWindowNearest(this);
        // With no monitor found nothing is recorded, so leaving full screen later sends no
        // give-back either.
        if (monitor < 0)
            return;
        m_takenMonitor = monitor;
        Send(monitor, true);
    } else if (!full && m_takenMonitor >= 0) {
        const int monitor = m_takenMonitor;
        // Cleared before sending, so a sender that leads back into this window finds the monitor
        // already given back.
        m_takenMonitor = -1;
        Send(monitor, false);
    }
}

void CZemaWindow::closeEvent(QCloseEvent* event)
{
    // The window can still be in the full screen state when it closes, so no state change can be
    // relied on here. Resetting the number keeps a later one from sending a second give-back.
    if (m_takenMonitor >= 0) {
        const int monitor = m_takenMonitor;
        m_takenMonitor = -1;
        Send(monitor, false);
    }
    QWidget::closeEvent(event);
}

void CZemaWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F11)
        SetFullScreen(!isFullScreen());
    else if (event->key() == Qt::Key_Escape)
        SetFullScreen(false);
    else
        QWidget::keyPressEvent(event);
}

void CZemaWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    SetFullScreen(!isFullScreen());
    QWidget::mouseDoubleClickEvent(event);
}
