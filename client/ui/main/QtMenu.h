#pragma once
// Renders the plain menu model as Qt menus: one QAction per command (its
// id in the action's data), sub-menus for pop-ups, separators, checks,
// grays and pictures. A chosen command reaches onCommand with its id.
// GUI thread only.

#include "client/ui/main/MainMenu.h"
#include "client/ui/main/MenuModel.h"

#include <functional>
#include <memory>

class QMenu;
class QMenuBar;
class QWidget;

using MenuCommandFunction = std::function<void(UINT id)>;

void FillQMenu(QMenu* menu, const std::vector<CMenuItem>& items, const MenuCommandFunction& onCommand);
// The bar is emptied first; top-level commands become actions of the bar.
void FillQMenuBar(QMenuBar* bar, const std::vector<CMenuItem>& items, const MenuCommandFunction& onCommand);

// The menu bar of a frameless window: a QMenuBar child along the window's
// top edge, made when a menu is set and removed when none is.
class CQtMenuBarView final : public IMenuBarView {
public:
    CQtMenuBarView(QWidget* window, MenuCommandFunction onCommand);
    ~CQtMenuBarView() override;

    void SetMenu(const std::vector<CMenuItem>* menu) override;
    // Null while no menu is set.
    QMenuBar* GetBar() const { return m_pBar.get(); }
    // Height the bar takes at the top of the window (0 without one).
    int GetHeight() const;
    // Places the bar along the top edge after the window changed its size.
    void Place();

private:
    void Retire();

    QWidget* m_pWindow;
    MenuCommandFunction m_onCommand;
    std::unique_ptr<QMenuBar> m_pBar;
};
