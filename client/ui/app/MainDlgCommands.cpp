// The main dialog's commands: the target of the command table, the menu
// bar and the cell menu, and the Ctrl accelerators.

#include "client/ui/app/MainDlgParts.h"

IMainCommandTarget& CZemora_CDlg::GetCommandTarget() { return *m_pCommandPart; }

// The part is made on first use and kept, so later calls return the same object. Its services
// capture this and read the dialog's members when they run, so the part must not be used after the
// dialog is gone.
CArchivePrograms& CZemora_CDlg::GetArchivePrograms()
{
    if (!m_archivePart) {
        CArchivePrograms::Services services;
        services.ask = [this](UINT textId, UINT type) { return Ask(textId, type); };
        services.checkSettingsAccess = [this] { return m_pCommandPart->CheckSettingsAccess(); };
        services.exit = [this] { Exit(); };
        m_archivePart = std::make_unique<CArchivePrograms>(m_pApp, m_zema, m_zemaQnt, std::move(services));
    }
    return *m_archivePart;
}

// Each archive command maps to one call on the shared part. An id that fits no case is ignored
// without a message.
void CZemora_CDlg::RunArchivePart(UINT id)
{
    CArchivePrograms& programs = GetArchivePrograms();
    switch (id) {
    case 1002:
        programs.OpenArchiveSource();
        break;
    case 32837:
        programs.StartLocalArchive();
        break;
    case 32838:
        programs.StartPathArchive();
        break;
    case 32803:
        programs.StartArchiveTool();
        break;
    default:
        // The 64 ids from 49000 to 49063 carry the index in the id itself: 49005 starts remote
        // archive 5.
        if (id >= 49000 && id <= 49063)
            programs.StartRemoteArchive(static_cast<int>(id - 49000), -1, -1);
        break;
    }
}

void CZemora_CDlg::SetCommandWindow(UINT id, std::function<void()> open)
{
    // An empty function withdraws the command, so this path never stores a function that could not
    // be called. A second registration of an id replaces the first.
    if (open)
        m_commandWindows[id] = std::move(open);
    else
        m_commandWindows.erase(id);
}

bool CZemora_CDlg::OnCommand(UINT id)
{
    return m_pCommands->Execute(id);
}

// The order matters: the menu state comes first because the main menu, and later the cell menu,
// take a raw pointer to it. The filter and the view look up m_pCommands only when they are called.
void CZemora_CDlg::InitMenus()
{
    ILayoutPictures* pictures = nullptr;
    if (CModuleManager* modules = m_pApp ? m_pApp->GetModuleManager() : nullptr)
        pictures = static_cast<ILayoutPictures*>(modules->GetModuleInterface9());
    m_pMenuState = std::make_unique<CTreeMenuState>(m_pApp, m_pHolder ? m_pHolder->GetExtension() : nullptr,
                                                    pictures);
    m_pMainMenu = std::make_unique<CMainMenu>(m_pMenuState.get());
    m_pMainMenu->SetCommandFilter([this](UINT id) { return m_pCommands->IsEnabled(id); });
    m_pMenuView = std::make_unique<CQtMenuBarView>(this, [this](UINT id) { OnCommand(id); });
    m_pMainMenu->SetWindow(m_pMenuView.get());
    m_layout.SetMainMenu(m_pMenuPart.get());
}

// The menu is built afresh on each call, so mode, on-top and menu-bar state are those of this
// moment. Graying uses the same IsEnabled test as the menu bar.
CMenuItem CZemora_CDlg::BuildCellMenu()
{
    CVideoCellMenu menu(m_pMenuState.get(), m_pSurface);
    menu.SetMode(m_layout.GetMode());
    menu.SetOnTop(m_layout.GetOnTop());
    menu.SetMenuShown(m_pMainMenu ? m_pMainMenu->IsShown() : FALSE);
    CMenuItem popup = menu.Build();
    GrayMenuItems(popup.children, [this](UINT id) { return m_pCommands->IsEnabled(id); });
    return popup;
}

void CZemora_CDlg::TrackCellMenu(QPoint globalPosition)
{
    if (!m_pMenuState)
        return;
    const CMenuItem popup = BuildCellMenu();
    QMenu menu(this);
    UINT chosen = 0;
    // The callback only notes the id. The command runs after exec has returned, so a command that
    // opens a dialog does not do so from inside the menu's own loop. 0 stands for nothing chosen.
    FillQMenu(&menu, popup.children, [&chosen](UINT id) { chosen = id; });
    menu.exec(globalPosition);
    if (chosen)
        OnCommand(chosen);
}

void CZemora_CDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click on the video area; the furniture has no menu.
    const RECT video = GetAttachedRect();
    const QPoint at = event->pos();
    // The right and bottom edges are outside: with video from 0 to 640, x = 639 opens the menu and
    // x = 640 does not.
    if (at.x() >= video.left && at.x() < video.right && at.y() >= video.top && at.y() < video.bottom) {
        TrackCellMenu(event->globalPos());
        event->accept();
        return;
    }
    QDialog::contextMenuEvent(event);
}

void CZemora_CDlg::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const UINT id = FindAccelerator(event->key(), mods & Qt::ControlModifier, mods & Qt::ShiftModifier,
                                    mods & Qt::AltModifier);
    // An id of 0 means no accelerator matched. The key then goes on to QDialog, which has its own
    // handling of Escape and Enter.
    if (id) {
        OnCommand(id);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CZemora_CDlg::RefreshMainMenu()
{
    // While the bar is hidden the remembered text stays as it was, so a change made meanwhile is
    // noticed by the first call after the bar is shown.
    if (!m_pMainMenu || !m_pMenuState || !m_pMainMenu->IsShown())
        return;
    // The bar lists the connected servers and their archives: it is made
    // again when a server comes, goes or changes its name.
    std::string servers;
    for (int c = 0; c < IMenuState::kConnections; ++c) {
        const std::string name = m_pMenuState->GetServerName(c);
        if (name.empty())
            continue;
        // Each named server adds one line of slot, state and name, such as "3+Gate" when connected
        // and "3-Gate" when not. A changed connection state therefore also rebuilds the bar.
        servers += std::to_string(c) + (m_pMenuState->IsConnected(c) ? "+" : "-") + name + '\n';
    }
    if (servers == m_menuServers)
        return;
    m_menuServers = servers;
    m_pMainMenu->Build();
}
