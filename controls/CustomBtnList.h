#pragma once
// CCustomBtnList: a numbered list of items shown as a paged grid of icon
// buttons (rows x columns per page, each button checkable by a click) with a
// navigation row ("...", "<", the page label "page/pages", ">"), and, as a
// second view, a check-box list of all items. The camera mask dialog picks
// cameras with it.
//
// The items ({checked, text}) are the model; the buttons and the list rows
// show it. Item operations work on the model alone until Create, which builds
// every button and list row from it, so a dialog may fill the list before
// its controls exist. Afterwards the buttons of the current page and the
// list rows follow every change, and a check box ticked in the list view
// changes the item as a button click does.
//
// A click on an item button flips the item (when checkable) and then sends
// the notify message to the dialog the list lives in, wParam = the item
// index, lParam 0.
//
// GUI thread only.

#include "platform/ui/GdiTypes.h"

#include <QWidget>

#include <string>
#include <vector>

class CCustomButton;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class CCustomBtnList : public QWidget {
    Q_OBJECT
public:
    static constexpr UINT kPrevId = 9000;
    static constexpr UINT kNextId = 9001;
    static constexpr UINT kViewId = 9002;
    static constexpr UINT kListViewId = 9003;
    static constexpr UINT kFirstItemId = 9004;
    static constexpr UINT kLastItemId = 10003;

    CCustomBtnList();
    ~CCustomBtnList() override;

    // Makes the list a child of parent at rect (parent's client pixels) with
    // that control id, builds its buttons and list view from the items and
    // shows page 0 when there are items. FALSE when already created, without
    // a parent, or with a grid that has no buttons or more than ids allow.
    BOOL Create(QWidget* parent, const RECT* rect, UINT iconId, UINT spareIconId, int rows, int columns,
                BOOL checkable, BOOL allowListView, UINT notifyMessage, UINT id);
    bool IsCreated() const { return m_created; }

    // Resizes the list (new items empty), unchecks every item and, with at
    // least one item, shows page 0. Existing texts stay.
    void SetItemCount(int count);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    void SetItemText(int index, const std::string& text);
    // Empty for an invalid index.
    std::string GetItemText(int index) const;
    // Turns to the item's page first when it is not the current one.
    void SetItemChecked(int index, BOOL checked);
    BOOL IsItemChecked(int index) const;
    // SetItemChecked for every item in order: ends on the page of the last
    // item it changed.
    void SetAllChecked(BOOL checked);
    // TRUE when every item is checked, also when there are none.
    BOOL AreAllChecked() const;
    void ToggleAllChecked() { SetAllChecked(!AreAllChecked()); }
    // Ignored outside 0 .. pages - 1.
    void GotoPage(int page);
    int GetPage() const { return m_page; }
    int GetPageCount() const;
    int GetButtonsPerPage() const { return m_rows * m_columns; }

    // The children, for the owner's look and for tests (null before Create).
    CCustomButton* GetItemButton(int slot) const;
    CCustomButton* GetViewButton() const { return m_viewButton; }
    CCustomButton* GetPrevButton() const { return m_prevButton; }
    CCustomButton* GetNextButton() const { return m_nextButton; }
    QLabel* GetPageLabel() const { return m_pageLabel; }
    QTreeWidget* GetListView() const { return m_listView; }
    bool IsListViewShown() const;

private:
    struct Item {
        bool checked = false;
        std::string text;
    };

    void CreateChildren();
    void LayoutChildren();
    void RefreshItem(int index);
    void ClearButton(int slot);
    void SyncListRows();
    void OnViewClicked();
    void OnItemClicked(int slot);
    void OnListItemChanged(QTreeWidgetItem* row, int column);
    bool IsValid(int index) const { return index >= 0 && index < GetItemCount(); }

    int m_rows = 0;
    int m_columns = 0;
    UINT m_iconId = 0;
    UINT m_spareIconId = 0;
    bool m_allowListView = false;
    bool m_checkable = false;
    int m_page = 0;
    UINT m_notifyMessage = 0;
    bool m_created = false;
    QTreeWidget* m_listView = nullptr;
    QLabel* m_pageLabel = nullptr;
    CCustomButton* m_viewButton = nullptr;
    CCustomButton* m_prevButton = nullptr;
    CCustomButton* m_nextButton = nullptr;
    std::vector<Item> m_items;
    std::vector<CCustomButton*> m_itemButtons;
};
