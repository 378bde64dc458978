#include "client/ui/main/PanelManager1.h"

#include "client/ui/main/WatchCamera.h"

CPanelManager1::CPanelManager1() = default;

// The watch window is a child of the strip: it goes before the strip's own
// children are torn down, and the strip forgets it first.
CPanelManager1::~CPanelManager1()
{
    SetWatchWindow(nullptr);
    m_watch.reset();
}

BOOL CPanelManager1::Create(CAppc* app, QWidget* parent)
{
    if (!CPanelManager::Create(parent, kBandBitmap))
        return FALSE;
    m_pApp = app;
    const WatchFactory& factory = m_watchFactory ? m_watchFactory : WatchFactory(&MakeCameraWatch);
    m_watch = factory(app, this);
    SetWatchWindow(m_watch.get());
    if (m_watch)
        m_watch->show();
    Layout();
    return TRUE;
}

CWatchCamera* CPanelManager1::GetWatchCamera() const
{
    return dynamic_cast<CWatchCamera*>(m_watch.get());
}

void CPanelManager1::SetWatchViewMode(int mode)
{
    if (m_watch)
        m_watch->SetViewMode(mode);
    Layout();
}

int CPanelManager1::GetWatchViewMode() const
{
    return m_watch ? m_watch->GetViewMode() : 0;
}

std::unique_ptr<CWatchBase> CPanelManager1::MakeCameraWatch(CAppc* app, QWidget* parent)
{
    auto watch = std::make_unique<CWatchCamera>();
    if (!watch->CreateWatchWindow(app, parent))
        return nullptr;
    return watch;
}
