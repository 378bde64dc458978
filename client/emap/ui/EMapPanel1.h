#pragma once
// CEMapPanel1: the editor's channel panel: a list of the document's 64
// server slots and, for the chosen slot, the cameras, sound channels,
// outputs and inputs the connected server offers. The operator drags a
// channel onto the canvas to place a new object there; a channel that is
// already on the map shows its second picture and cannot be dragged again.
// A slot whose server is not connected, or not the one the map was made
// for, shows a message instead of the list (with a button that binds the
// slot to the connected server).
//
// The drag is the panel's own: the pressed channel list keeps the mouse
// (the implicit grab of a press), a floating picture follows the cursor and
// the canvas shows the drop rectangle; no drag-and-drop session is started.
//
// GUI thread only.

#include "controls/BaseDialog.h"
#include "controls/CustomButton.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QTreeWidget>

#include <array>
#include <string>

namespace EMAP {

class CEMapCtrl;
class CEMapDoc;
class CEMapFiles;
class CEMapItemObject;
class CEMapModel;
class CEMapTreeCtrl;

class CEMapPanel1 : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplate = 160;
    static constexpr DWORD kCategoryEntry = 0xFFFF;

    CEMapPanel1();
    ~CEMapPanel1() override;

    BOOL Create(QWidget* parent, const CEMapFiles* files, CEMapDoc* doc, CEMapCtrl* canvas, CEMapTreeCtrl* tree);
    void RefreshChannels();
    void RefreshServers();
    // Evaluates the selected slot: channel list or message.
    void EvaluateSlot();
    void SelectSlot(int slot);
    void OnAddServer();

    // Parts and state for the editor and the tests.
    QComboBox* ServerList() { return m_servers; }
    QTreeWidget* ChannelList() { return m_channels; }
    QLabel* Message() { return m_message; }
    CCustomButton* AddButton() { return m_add; }
    int GetSelectedSlot() const { return m_nSlot; }
    const std::string& GetMessageText() const { return m_messageText; }
    // The channel entry (category 0..3, channel 0..31); null when not listed.
    QTreeWidgetItem* ChannelEntry(int category, int channel) const;
    bool IsDragging() const { return m_bDragging; }
    // The steps of a channel drag, in global coordinates.
    bool BeginDrag(QTreeWidgetItem* entry);
    void DragMove(QPoint global);
    void Drop(QPoint global);
    // Adds an object for the channel at a map point of the current plan.
    CEMapItemObject* AddObject(int slot, int category, int channel, POINT mapPoint);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void OnDoubleClick(QTreeWidgetItem* entry);
    void ShowMessage(const std::string& text, bool addButton);

    CEMapDoc* m_pDoc = nullptr;
    CEMapCtrl* m_pCanvas = nullptr;
    CEMapTreeCtrl* m_pTree = nullptr;
    CEMapModel* m_pModel = nullptr;
    const CEMapFiles* m_pFiles = nullptr;
    std::array<QIcon, 56> m_icons;
    int m_nSlot = 0;
    bool m_bDragging = false;
    bool m_bPressed = false;
    QPoint m_pressPoint;
    QTreeWidgetItem* m_pPressed = nullptr;
    int m_dragSlot = 0;
    int m_dragCategory = 0;
    int m_dragChannel = 0;
    QLabel* m_dragImage = nullptr;
    std::array<bool, 4> m_expanded{};
    std::string m_messageText;
    QTreeWidget* m_channels = nullptr;
    QComboBox* m_servers = nullptr;
    QLabel* m_message = nullptr;
    CCustomButton* m_add = nullptr;
};

} // namespace EMAP
