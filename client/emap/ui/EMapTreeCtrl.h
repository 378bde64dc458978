#pragma once
// CEMapTreeCtrl: the tree of an e-map document beside the canvas: every plan
// (bold) with its child plans and objects, with the canvas's small icons,
// blinking and state rules. Live mode lists only available items (a plan
// that is not available hides its subtree until it becomes available; the
// tree is then rebuilt at its next tick); the editor lists all, marking the
// unbound and unavailable ones.
//
// It hears of the document as its notification target 2 (WM_APP + 100) and
// reports clicks to its owner by sent messages: wParam 0 a left press on an
// item, 1 a double click, 2 a right press (item or null), lParam the item.
// Alarmed and marked items have info tips: name and status text.
//
// Each listed item keeps its entry's number in its tree handle (0: none).
//
// GUI thread only.

#include "client/emap/ui/EMapGeometry.h"
#include "platform/msg/Window.h"

#include <QImage>
#include <QTimer>
#include <QTreeWidget>

#include <array>
#include <vector>

namespace EMAP {

class CEMapDoc;
class CEMapFiles;

class CEMapTreeCtrl : public QTreeWidget, private IMessageHandler {
    Q_OBJECT
public:
    static constexpr UINT kDocumentMessage = WM_APP + 100;
    static constexpr int kTimerMs = 200;
    static constexpr size_t kTipBytes = 1024;

    explicit CEMapTreeCtrl(QWidget* parent = nullptr);
    ~CEMapTreeCtrl() override;

    BOOL Create(QWidget* parent, const CEMapFiles* files);
    void SetDocument(CEMapDoc* doc, BOOL editor);
    void SetNotifyTarget(HWND window, UINT message);
    void SetActionMode(BOOL action) { m_bAction = action; }
    // Selects the item's entry while the document is active.
    void SelectItem(CEMapItem* item);

    // Read-outs for the owners and the tests.
    QTreeWidgetItem* EntryOf(const CEMapItem* item) const;
    CEMapItem* ItemOf(const QTreeWidgetItem* entry) const;
    CEMapItem* GetSelectedItem() const;
    int IconIndexOf(const CEMapItem* item) const;
    bool IsRebuildPending() const { return m_bRebuildPending; }
    const std::vector<CEMapItem*>& GetAlarmList() const { return m_alarmList; }
    HWND GetSafeHwnd() const { return m_window.GetSafeHwnd(); }
    void OnTimerTick();
    std::string InfoTipAt(QPoint viewportPoint) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Rebuild();
    void OnStateChange(CEMapItem* item);
    void SetEntryIcon(CEMapItem* item);
    void Report(WPARAM code, CEMapItem* item);

    CEMapDoc* m_pDoc = nullptr;
    BOOL m_bAction = TRUE;
    BOOL m_bEditor = FALSE;
    std::array<QIcon, kIconSlots> m_icons;
    bool m_bRebuildPending = false;
    HWND m_hNotify = nullptr;
    UINT m_nNotifyMessage = 0;
    BOOL m_bBlinkPhase = FALSE;
    std::vector<CEMapItem*> m_alarmList;
    std::vector<QTreeWidgetItem*> m_entries; // handle - 1
    QTimer m_timer;
    CMessageWindow m_window{this};
};

} // namespace EMAP
