#include "client/ui/main/QtMenu.h"

#include "platform/ui/QtText.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>

#include <vector>

namespace {

// How deep commands chosen from a menu run now (a command may open a modal
// dialog, and its loop may run another command), and the bars retired
// meanwhile. A retired bar may own the QMenu whose key or click handler is
// still below the command on the stack: it goes only once the outermost
// command has returned, and then through deleteLater, so after that
// handler too. Deleting it earlier, even by a deleteLater called inside the
// command's modal loop (which that loop would carry out), frees the QMenu
// under its own feet. GUI thread only.
int g_commandDepth = 0;
std::vector<QPointer<QMenuBar>> g_retiredBars;

void RunMenuCommand(const MenuCommandFunction& onCommand, UINT id)
{
    ++g_commandDepth;
    onCommand(id);
    if (--g_commandDepth == 0) {
        for (const QPointer<QMenuBar>& bar : g_retiredBars)
            if (bar)
                bar->deleteLater();
        g_retiredBars.clear();
    }
}

QAction* MakeAction(QObject* parent, const CMenuItem& item, const MenuCommandFunction& onCommand)
{
    auto* action = new QAction(AnsiToQString(item.text), parent);
    action->setData(static_cast<uint>(item.id));
    action->setEnabled(item.enabled);
    if (item.checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    if (!item.picture.isNull())
        action->setIcon(QIcon(QPixmap::fromImage(item.picture)));
    const UINT id = item.id;
    QObject::connect(action, &QAction::triggered, action, [onCommand, id] {
        if (onCommand && id != 0)
            RunMenuCommand(onCommand, id);
    });
    return action;
}

void AddItem(QMenu* menu, const CMenuItem& item, const MenuCommandFunction& onCommand)
{
    if (item.IsSeparator()) {
        menu->addSeparator();
    } else if (item.IsPopup()) {
        QMenu* sub = menu->addMenu(AnsiToQString(item.text));
        sub->setEnabled(item.enabled);
        FillQMenu(sub, item.children, onCommand);
    } else {
        menu->addAction(MakeAction(menu, item, onCommand));
    }
}

} // namespace

void FillQMenu(QMenu* menu, const std::vector<CMenuItem>& items, const MenuCommandFunction& onCommand)
{
    for (const auto& item : items)
        AddItem(menu, item, onCommand);
}

void FillQMenuBar(QMenuBar* bar, const std::vector<CMenuItem>& items, const MenuCommandFunction& onCommand)
{
    bar->clear();
    for (const auto& item : items) {
        if (item.IsSeparator()) {
            bar->addSeparator();
        } else if (item.IsPopup()) {
            QMenu* sub = bar->addMenu(AnsiToQString(item.text));
            sub->setEnabled(item.enabled);
            FillQMenu(sub, item.children, onCommand);
        } else {
            bar->addAction(MakeAction(bar, item, onCommand));
        }
    }
}

CQtMenuBarView::CQtMenuBarView(QWidget* window, MenuCommandFunction onCommand)
    : m_pWindow(window), m_onCommand(std::move(onCommand))
{
}

CQtMenuBarView::~CQtMenuBarView()
{
    // Without a window no loop may be left to delete a retired bar.
    if (!m_pWindow)
        m_pBar.reset();
    Retire();
}

void CQtMenuBarView::Retire()
{
    // A command chosen from the bar may rebuild or drop the menu while the
    // bar's QMenu is still handling the click that triggered it: the old
    // bar is hidden at once and deleted after that handler (see above).
    if (QMenuBar* old = m_pBar.release()) {
        old->hide();
        if (g_commandDepth > 0)
            g_retiredBars.emplace_back(old);
        else
            old->deleteLater();
    }
}

void CQtMenuBarView::SetMenu(const std::vector<CMenuItem>* menu)
{
    if (!menu) {
        Retire();
        return;
    }
    // The old bar goes only after the new one is in place.
    auto bar = std::make_unique<QMenuBar>(m_pWindow);
    bar->setNativeMenuBar(false);
    FillQMenuBar(bar.get(), *menu, m_onCommand);
    Retire();
    m_pBar = std::move(bar);
    Place();
    if (m_pWindow && m_pWindow->isVisible())
        m_pBar->show();
}

int CQtMenuBarView::GetHeight() const
{
    return m_pBar ? m_pBar->sizeHint().height() : 0;
}

void CQtMenuBarView::Place()
{
    if (!m_pBar || !m_pWindow)
        return;
    m_pBar->setGeometry(0, 0, m_pWindow->width(), GetHeight());
    m_pBar->raise();
}
