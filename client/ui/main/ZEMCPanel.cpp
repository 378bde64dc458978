#include "client/ui/main/ZEMCPanel.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/DisplaySurface.h"
#include "client/dome/DomeControlInput.h"
#include "client/ui/common/TextValues.h"
#include "client/ui/main/FurnitureResources.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "framework/ModuleManager.h"
#include "framework/ResourceText.h"
#include "framework/SystemFileTime.h"
#include "framework/interfaces/ArchiveModule.h"
#include "platform/base/Time.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/GdiTypes.h"
#include "platform/ui/ResourceModule.h"

#include <QGuiApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>

#include <cstdio>

namespace {

constexpr INT64 kDay = 864000000000LL;
constexpr INT64 kHour = 36000000000LL;

QString PanelText(const std::string& text)
{
    QString out = QString::fromLocal8Bit(text.c_str());
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

// Tahoma 8 points. Where Tahoma is missing the stand-in is condensed, and
// smaller still while a word of the text is wider than the text box: the
// panel is narrow, and a word cut at both edges reads as nothing.
QFont PanelFont(const QString& text, int width)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8);
    font.setWeight(QFont::Normal);
    if (QFontInfo(font).family().startsWith(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
        return font;
    font.setStretch(QFont::Condensed);
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    while (font.pointSizeF() > 6) {
        const QFontMetrics metrics(font);
        bool fits = true;
        for (const QString& word : words)
            fits = fits && metrics.horizontalAdvance(word) <= width;
        if (fits)
            break;
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    return font;
}

} // namespace

CZEMCPanel::CZEMCPanel(QWidget* parent) : QWidget(parent)
{
    m_tick = [] { return GetTickCount(); };
    m_now = [] { return GetLocalFileTime(); };
}

CZEMCPanel::~CZEMCPanel()
{
    Unsubscribe();
    if (m_pWindow) {
        KillTimer(m_pWindow->GetSafeHwnd(), kTimerId);
        m_pWindow->SetTarget(nullptr);
    }
    if (m_archive)
        m_archive->Release();
}

BOOL CZEMCPanel::Create(CAppc* app, QWidget* parent, UINT bitmapId)
{
    if (m_pWindow)
        return FALSE;
    m_app = app;
    m_parent = parent;
    setParent(parent);
    setWindowTitle(QString());
    setGeometry(0, 0, 24, 24);
    m_background = LoadResourceBitmap(bitmapId);
    if (!m_background.isNull())
        resize(m_background.size());
    const QScreen* screen = QGuiApplication::primaryScreen();
    move((screen ? screen->geometry().width() : 1024) - kRightColumn, kTop);
    // The client's own archive, when the archive module has one.
    CModuleManager* modules = app ? app->GetModuleManager() : nullptr;
    if (IUnknown* object = modules ? modules->GetArchive() : nullptr) {
        void* archive = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IClientArchive, &archive)) && archive)
            m_archive = static_cast<IClientArchive*>(archive);
    }
    if (!m_reader && m_archive)
        m_reader = [archive = m_archive](ArchiveReading& out) {
            out.oldest = archive->GetOldestTime();
            out.newest = archive->GetNewestTime();
            out.percent = archive->GetPercentOccupied();
            return true;
        };
    m_pWindow = std::make_unique<CNotifyWnd2>(this);
    const HWND window = m_pWindow->GetSafeHwnd();
    CAppcGui* gui = app ? app->GetGui() : nullptr;
    if (CDisplaySurface* surface = gui ? gui->GetDisplay()->GetSurface() : nullptr) {
        surface->GetSelectionNotify().GetNotifyMessage()->Add(window, kMsgSelection, 0, 0);
        m_subscribed = true;
    }
    // The mode target stays with the dome input after the panel is gone: a
    // post to a destroyed window is dropped.
    if (IDomeControlInput* dome = gui ? gui->GetDomeControlInput() : nullptr)
        if (CDomeControlInput* input = dome->GetControlInput())
            input->SetNotifyWindow(window, kMsgModeChanged);
    SetTimer(window, kTimerId, kTimerMs, nullptr);
    show();
    OnTimerTick();
    return TRUE;
}

void CZEMCPanel::Unsubscribe()
{
    if (!m_subscribed || !m_pWindow)
        return;
    m_subscribed = false;
    CAppcGui* gui = m_app ? m_app->GetGui() : nullptr;
    if (CDisplaySurface* surface = gui ? gui->GetDisplay()->GetSurface() : nullptr)
        surface->GetSelectionNotify().GetNotifyMessage()->Remove(m_pWindow->GetSafeHwnd(), kMsgSelection, 0, 0);
}

void CZEMCPanel::SetResellerPicture(const QImage& picture)
{
    m_resellerPicture = picture;
    update();
}

CConnectionStatus* CZEMCPanel::FirstConnection() const
{
    CAppcCore* core = m_app ? m_app->GetCore() : nullptr;
    CAppcCoreConnection* connection = core ? core->GetNetwork()->GetConnection(0) : nullptr;
    return connection ? connection->GetStatus() : nullptr;
}

DWORD CZEMCPanel::DomeMode() const
{
    CAppcGui* gui = m_app ? m_app->GetGui() : nullptr;
    IDomeControlInput* dome = gui ? gui->GetDomeControlInput() : nullptr;
    CDomeControlInput* input = dome ? dome->GetControlInput() : nullptr;
    return input ? input->GetMode() : 0xFFFFFFFFu;
}

void CZEMCPanel::OnTimerTick()
{
    CConnectionStatus* status = FirstConnection();
    if (!status)
        return;
    if (status->GetTimeLimit() != 0) {
        m_showTimeLeft = 1;
        update();
        return;
    }
    m_showTimeLeft = 0;
    const DWORD now = m_tick();
    // Reading the span walks the archive's index: once at the start, then
    // at most once a minute.
    if (!m_reader || (m_archiveRead && now - m_lastArchiveRead <= kArchiveReadMs))
        return;
    ArchiveReading reading;
    if (!m_reader(reading))
        return;
    ++m_archiveReads;
    m_oldestTime = reading.oldest;
    m_newestTime = reading.newest;
    m_percentOccupied = reading.percent;
    m_archiveRead = true;
    m_lastArchiveRead = now;
    update();
}

LRESULT CZEMCPanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_TIMER:
        (void)wParam;
        OnTimerTick();
        break;
    case kMsgRefresh:
    case kMsgSelection:
        OnTimerTick();
        break;
    case kMsgModeChanged:
        update();
        break;
    default:
        break;
    }
    return 0;
}

std::string CZEMCPanel::ModeText(DWORD mode)
{
    switch (mode) {
    case 0: return LoadResourceText(furniture_text::kModeNone);
    case 1: return LoadResourceText(furniture_text::kModeView);
    case 2: return LoadResourceText(furniture_text::kModePtz);
    case 3: return LoadResourceText(furniture_text::kModeText);
    default: return {};
    }
}

std::string CZEMCPanel::ArchiveText(INT64 oldest, INT64 newest, LONG percent, const std::string& mode)
{
    std::string span;
    if (oldest == 0 || newest == 0) {
        span = LoadResourceText(furniture_text::kNoRecordings);
    } else {
        const INT64 length = newest - oldest;
        const INT64 days = length / kDay;
        const INT64 hours = (length - days * kDay) / kHour;
        span = FormatTextValues(LoadResourceText(furniture_text::kArchiveSpan),
                                {std::to_string(days), std::to_string(hours)});
    }
    return span + "\r\n" + std::to_string(percent) + " %\r\n" + mode;
}

std::string CZEMCPanel::CountdownText(int seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "Time left :\r\n%d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60,
                  seconds % 60);
    return text;
}

int CZEMCPanel::TimeLeft() const
{
    CConnectionStatus* status = FirstConnection();
    return status ? status->GetTimeLeft(m_now()) : 0;
}

bool CZEMCPanel::IsTextShown() const
{
    return m_resellerPicture.height() <= kTallestPictureWithText;
}

std::string CZEMCPanel::GetText() const
{
    if (!IsTextShown())
        return {};
    if (m_showTimeLeft)
        return CountdownText(TimeLeft());
    return ArchiveText(m_oldestTime, m_newestTime, m_percentOccupied, ModeText(DomeMode()));
}

bool CZEMCPanel::IsTextOnRed() const
{
    return IsTextShown() && m_showTimeLeft && TimeLeft() < kRedBelowSeconds;
}

void CZEMCPanel::paintEvent(QPaintEvent*)
{
    ++m_paints;
    QPainter p(this);
    if (!m_background.isNull())
        p.drawImage(0, 0, m_background);
    if (!m_resellerPicture.isNull())
        p.drawImage(5, 5, m_resellerPicture);
    if (!IsTextShown())
        return;
    QRect box = rect().adjusted(4, 65, -4, 0);
    if (m_showTimeLeft)
        box.setBottom(box.bottom() - 65);
    if (IsTextOnRed())
        p.fillRect(box, QColor(0xC0, 0x40, 0x40));
    const QString text = PanelText(GetText());
    p.setFont(PanelFont(text, box.width()));
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    // A dark shadow one pixel down and right keeps the text readable on
    // any reseller background.
    p.setPen(Qt::black);
    p.drawText(box.translated(1, 1), flags, text);
    p.setPen(ToQColor(ThemeColor(23)));
    p.drawText(box, flags, text);
}
