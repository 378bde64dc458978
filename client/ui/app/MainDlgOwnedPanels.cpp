#include "client/ui/app/MainDlgOwnedPanels.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/PhotoSettings.h"
#include "client/core/AppcGui.h"
#include "client/dome/DomeControlInput.h"
#include "client/dome/ui/AppcDomePanelSite.h"
#include "client/dome/ui/DomeControlPanel.h"
#include "client/ui/dialogs/alarm/InputAlarmListDlg.h"
#include "client/ui/main/PanelAEvents.h"
#include "client/ui/dialogs/photos/PanelPhotos.h"
#include "client/ui/app/MainCommands.h"
#include "client/ui/app/MainDlg.h"
#include "client/ui/main/QtMenu.h"
#include "framework/RegStorage.h"
#include "framework/WndPlacement.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <map>

namespace {

void Toggle(QWidget* window)
{
    if (window->isVisible()) {
        window->hide();
    } else {
        window->show();
        window->raise();
    }
}

// Whether a panel of CWndPlacement has its rectangle stored.
bool HasStoredPlacement(const char* key)
{
    CRegStorage store(key);
    DWORD value = 0;
    return store.ReadDword("pos_l", &value) && store.ReadDword("pos_t", &value);
}

} // namespace

// Places each watched window the first time it shows, before it is mapped.
class CMainDlgPanels::CFirstShow final : public QObject {
public:
    explicit CFirstShow(CMainDlgPanels& owner) : m_owner(owner) {}
    void Add(QWidget* window, Corner corner)
    {
        m_corners[window] = corner;
        window->installEventFilter(this);
    }
    // The windows go before this object; each stops being watched then.
    void Remove(QWidget* window)
    {
        if (window && m_corners.erase(window))
            window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto it = m_corners.find(static_cast<QWidget*>(object));
            if (it != m_corners.end()) {
                QWidget* window = it->first;
                const Corner corner = it->second;
                Remove(window);
                m_owner.PlaceOverMainWindow(window, corner);
            }
        }
        return false;
    }

private:
    CMainDlgPanels& m_owner;
    std::map<QWidget*, Corner> m_corners;
};

CMainDlgPanels::CMainDlgPanels(CZemora_CDlg& dialog) : m_dialog(dialog) {}

// The windows go before the dialog: each saves its placement and withdraws
// its subscriptions from the tree, which outlives the dialog.
CMainDlgPanels::~CMainDlgPanels()
{
    if (m_firstShow)
        for (QWidget* window : {static_cast<QWidget*>(m_alarmList.get()), static_cast<QWidget*>(m_dome.get()),
                                static_cast<QWidget*>(m_events.get()), static_cast<QWidget*>(m_photos.get())})
            m_firstShow->Remove(window);
    // The dome panel's place is kept once it has one.
    if (m_dome && !m_dome->pos().isNull())
        CWndPlacement(m_dome.get()).SaveToRegistry(kDomePlacementKey);
    m_alarmList.reset();
    m_dome.reset();
    m_domeSite.reset();
    m_events.reset();
    m_photos.reset();
}

void CMainDlgPanels::CreatePanels(CAppc* root)
{
    CAppcCore* core = root ? root->GetCore() : nullptr;
    CAppcGui* gui = root ? root->GetGui() : nullptr;
    if (!core || !gui)
        return;
    if (CAppcCorePhotos* photos = core->GetPhotos()) {
        m_photos = std::make_unique<CPanelPhotos>(&photos->GetSettings(), &m_dialog);
        Watch(m_photos.get(), kTopLeft, HasStoredPlacement(CPanelPhotos::kPlacementKey));
        m_dialog.SetCommandWindow(33098, [this] { Toggle(m_photos.get()); });
    }
    m_events = std::make_unique<CPanelAEvents>(root, &m_dialog);
    Watch(m_events.get(), kTopLeft, HasStoredPlacement(CPanelAEvents::kPlacementKey));
    m_dialog.SetCommandWindow(32845, [this] { Toggle(m_events.get()); });

    auto* input = dynamic_cast<CDomeControlInput*>(gui->GetDomeControlInput());
    m_domeSite = std::make_unique<CAppcDomePanelSite>(root);
    m_dome = std::make_unique<CDomeControlPanel>(m_domeSite.get(), input, &m_dialog);
    // The main window's shortcuts work while the panel has the focus (Ctrl+D
    // hides it again); what they leave goes on to the dome key bindings.
    m_dome->SetAcceleratorHook([this](const MSG& msg) -> BOOL {
        const UINT id = FindAcceleratorForMessage(msg);
        if (!id)
            return FALSE;
        m_dialog.OnCommand(id);
        return TRUE;
    });
    // Hidden until its command, wherever it was left.
    Watch(m_dome.get(), kTopRight, CWndPlacement(m_dome.get()).LoadFromRegistry(kDomePlacementKey));
    m_dialog.SetCommandWindow(32808, [this] { Toggle(m_dome.get()); });
}

void CMainDlgPanels::CreateAlarmList(CAppcHolder* holder)
{
    if (!holder)
        return;
    m_alarmList = std::make_unique<CInputAlarmListDlg>(&m_dialog, holder);
    // Shown at once when its stored placement says so: placed by then.
    Watch(m_alarmList.get(), kTopLeft, m_alarmList->HasStoredPlacement() || m_alarmList->isVisible());
    m_dialog.SetCommandWindow(33007, [this] {
        m_alarmList->show();
        m_alarmList->raise();
        m_alarmList->activateWindow();
    });
}

void CMainDlgPanels::Watch(QWidget* window, Corner corner, bool stored)
{
    if (stored || !window)
        return;
    if (!m_firstShow)
        m_firstShow = std::make_unique<CFirstShow>(*this);
    m_firstShow->Add(window, corner);
}

void CMainDlgPanels::PlaceOverMainWindow(QWidget* window, Corner corner)
{
    constexpr int kInset = 16;
    const RECT video = m_dialog.GetAttachedRect();
    QRect area(video.left, video.top, video.right - video.left, video.bottom - video.top);
    if (area.isEmpty()) {
        // No video area (full screen on another monitor...): the window
        // below the menu bar.
        const int menu = m_dialog.GetMenuView() ? m_dialog.GetMenuView()->GetHeight() : 0;
        area = QRect(0, menu, m_dialog.width(), std::max(0, m_dialog.height() - menu));
    }
    const QSize size = window->frameGeometry().size();
    const int x = corner == kTopLeft ? area.left() + kInset : area.right() + 1 - kInset - size.width();
    window->move(m_dialog.mapToGlobal(QPoint(std::max(area.left(), x), area.top() + kInset)));
}
