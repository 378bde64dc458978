#include "client/ui/app/AutoShow.h"

#include "platform/base/Time.h"

#include <QWidget>

namespace {

class CWidgetWindow final : public CAutoShow::IWindow {
public:
    explicit CWidgetWindow(QWidget* widget) : m_widget(widget) {}
    bool IsVisible() override { return m_widget->isVisible(); }
    void Show() override { m_widget->show(); }
    void Hide() override { m_widget->hide(); }

private:
    QWidget* m_widget;
};

} // namespace

CAutoShow::CAutoShow() : m_clock([] { return GetTickCount(); }) {}

CAutoShow::~CAutoShow() = default;

void CAutoShow::SetWindow(QWidget* window)
{
    m_ownWindow = window ? std::make_unique<CWidgetWindow>(window) : nullptr;
    m_window = m_ownWindow.get();
}

void CAutoShow::SetWindow(IWindow* window)
{
    m_ownWindow.reset();
    m_window = window;
}

void CAutoShow::SetFlag(Flags& flags, int id, BOOL on)
{
    if (id < 0 || id >= kIdCount)
        return;
    const DWORD bit = 1u << (id % 32);
    DWORD& word = flags[static_cast<size_t>(id / 32)];
    word = on ? (word | bit) : (word & ~bit);
    Recompute();
    if (!on || !m_window)
        return;
    if (m_hideAt != 0) {
        // The window is still up from the last alarm and about to go: the
        // new alarm keeps it, and its end starts the wait again.
        m_hideAt = 0;
        m_shownByUs = TRUE;
    }
    if (!m_window->IsVisible()) {
        m_window->Show();
        m_shownByUs = TRUE;
    }
}

void CAutoShow::SetCameraAlarm(int id, BOOL on)
{
    SetFlag(m_cameraAlarms, id, on);
}

void CAutoShow::SetInputAlarm(int id, BOOL on)
{
    SetFlag(m_inputAlarms, id, on);
}

void CAutoShow::Recompute()
{
    m_anyAlarm = 0;
    for (DWORD w : m_cameraAlarms)
        m_anyAlarm |= w;
    for (DWORD w : m_inputAlarms)
        m_anyAlarm |= w;
}

void CAutoShow::Reset()
{
    m_cameraAlarms.fill(0);
    m_inputAlarms.fill(0);
    m_anyAlarm = 0;
    m_shownByUs = FALSE;
    m_hideAt = 0;
}

void CAutoShow::OnTimer()
{
    const DWORD now = m_clock();
    if (m_shownByUs && m_anyAlarm == 0) {
        m_shownByUs = FALSE;
        // 0 means "nothing pending": a deadline that wraps onto 0 waits one
        // tick longer.
        m_hideAt = now + kHideDelayMs;
        if (m_hideAt == 0)
            m_hideAt = 1;
    }
    // Tick counts wrap after 49.7 days: compare the distance, not the values.
    if (m_hideAt != 0 && static_cast<LONG>(now - m_hideAt) > 0) {
        m_hideAt = 0;
        if (m_window)
            m_window->Hide();
    }
}
