#pragma once
// CSynopticListDlg: the modeless window that lists the servers the
// reachability table checks, with their states ("Not tested", "Active",
// "Checking", "Inactive") and a state icon. It refreshes itself every second
// (timer 9995) while the table is active and keeps the rows of servers that
// left the book only until the book has fewer entries than the list.
//
// A click on a column header sorts: "Nr" restores the order of the book,
// "Name" and "State" sort by their text (byte by byte), ascending, then
// descending when the same header is clicked again; the "Nr" column is
// renumbered in the shown order.
//
// The list fills the window less 5 pixels on each side, below the drawn
// caption, also after a resize (a size grip in the corner).
//
// GUI thread only.

#include "controls/BaseDialog.h"

class CAppcCoreNetwork;
class QTreeWidget;

inline constexpr UINT IDD_SYNOPTIC_LIST = 12301;

class CSynopticListDlg : public CBaseDialog {
public:
    static constexpr UINT_PTR kRefreshTimer = 9995;

    CSynopticListDlg(CAppcCoreNetwork* network, QWidget* parent = nullptr);
    ~CSynopticListDlg() override;

    QTreeWidget* GetList() const { return m_list; }
    // 0 none, +1/-1 "Name" ascending/descending, +2/-2 "State".
    int GetSortKey() const { return m_sortKey; }

    void Refresh();
    void OnHeaderClicked(int column);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Sort();

    CAppcCoreNetwork* m_pNetwork;
    QTreeWidget* m_list = nullptr;
    int m_sortKey = 0;
};
