#pragma once
// CEMapDlg: the modal e-map editor. It edits a working copy of the e-map
// (the extension takes the copy over when the editor ends with OK): plans
// added empty, from a server or from a folder; objects placed by dragging
// channels from the panel onto the canvas; icons moved, raised, lowered,
// deleted; properties of objects and plans; export and import of the whole
// e-map through a folder; where the live view is shown. A check box turns
// editing off altogether (the map is then always built from the servers').
//
// Imports from a folder are read into a scratch document first: the copy
// changes only when the whole file read, so a failed import leaves it as
// it was.
//
// Canvas reports arrive as WM_APP + 101, tree reports as WM_APP + 100, on
// the dialog's message window.
//
// GUI thread only.

#include "client/emap/ui/EMapCtrl.h"
#include "client/emap/ui/EMapPanel1.h"
#include "client/emap/ui/EMapTreeCtrl.h"
#include "controls/BaseDialog.h"
#include "controls/CustomButton.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

namespace EMAP {

class CEMapDoc;
class CEMapFiles;
class CEMapWndSettings;
class IEMapLayoutPictures;

// Commands of the context menu.
inline constexpr UINT kCmdEmptyMap = 32772;
inline constexpr UINT kCmdImportServer = 32773;
inline constexpr UINT kCmdImportFile = 33088;
inline constexpr UINT kCmdRaise = 32779;
inline constexpr UINT kCmdLower = 32776;
inline constexpr UINT kCmdDelete = 32778;
inline constexpr UINT kCmdProperties = 32777;

struct EMapMenuEntry {
    UINT command = 0; // 0: a separator or a sub-menu
    std::string text; // empty: a separator
    std::vector<EMapMenuEntry> children;
    bool IsSeparator() const { return text.empty(); }
};
// The context menu for an item (Raise, Lower, Delete, Properties) or for
// the background (Add new e-map, Properties of the shown plan).
std::vector<EMapMenuEntry> BuildEditorMenu(bool withItem);
// Walking from the last entry to the first, a separator goes when it is the
// first entry or the entry after it is a separator too.
void TidySeparators(std::vector<EMapMenuEntry>& entries);

class CEMapDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplate = 142;
    static constexpr UINT kCanvasReport = WM_APP + 101;
    static constexpr UINT kTreeReport = WM_APP + 100;
    static constexpr UINT kIdImport = 1024;
    static constexpr UINT kIdExport = 1023;
    static constexpr UINT kIdMaximize = 1035;
    static constexpr UINT kIdLayout = 1481;
    static constexpr UINT kIdNoEdit = 1097;

    CEMapDlg(CEMapDoc* doc, CEMapWndSettings* settings, CEMapFiles* files, IEMapLayoutPictures* pictures,
             QWidget* parent = nullptr);
    ~CEMapDlg() override;

    // The commands, as the menu and the buttons run them.
    void OnCommand(UINT id);
    // The item and canvas point the next menu command applies to.
    void SetMenuTarget(CEMapItem* item, POINT canvasPoint);
    // Builds the menu for an item (or the background) at a screen point and
    // runs it; the commands arrive in OnCommand.
    void OpenContextMenu(QPoint global, CEMapItem* item);
    std::unique_ptr<QMenu> MakeMenu(CEMapItem* item);
    void OnExport();
    void OnImport();
    void OnNoEdit();
    void OnToggleMaximize();
    void accept() override;

    // Parts for the tests.
    CEMapCtrl& Canvas() { return m_canvas; }
    CEMapTreeCtrl& Tree() { return m_tree; }
    CEMapPanel1& Panel() { return m_panel; }
    QCheckBox* NoEditBox() { return m_noEdit; }
    CCustomButton* ImportButton() { return m_import; }
    CCustomButton* ExportButton() { return m_export; }
    CCustomButton* MaximizeButton() { return m_maximize; }
    HWND GetSafeHwnd() const { return CBaseDialog::GetSafeHwnd(); }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
    void SelectAndHighlight(CEMapItem* item, BOOL centre, int ticks);
    void AddAtMenuPoint(std::unique_ptr<CEMapItem> item);
    void OnRaiseLower(bool raise);
    void OnDelete();
    void OnProperties();
    void OnImportFromServer();
    void OnImportFromFile();
    void BindServerSlot(int connection);
    void CopyPicturesFrom(const CEMapDoc& doc, const std::string& folder);

    CEMapDoc* m_pDoc;
    IEMapLayoutPictures* m_pPictures;
    CEMapFiles* m_pFiles;
    CEMapWndSettings* m_pSettings;
    CEMapCtrl m_canvas;
    CEMapTreeCtrl m_tree;
    CEMapPanel1 m_panel;
    POINT m_menuPoint{};
    CEMapItem* m_pMenuItem = nullptr;
    QGroupBox* m_editorFrame = nullptr;
    QGroupBox* m_topFrame = nullptr;
    QCheckBox* m_noEdit = nullptr;
    QLabel* m_hint = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
    CCustomButton* m_import = nullptr;
    CCustomButton* m_export = nullptr;
    CCustomButton* m_maximize = nullptr;
    CCustomButton* m_layout = nullptr;
    bool m_bCreated = false;
};

// Runs the editor modally on the working copy (the extension's editor
// factory).
int RunEMapEditor(CEMapDoc& work, CEMapWndSettings& settings, CEMapFiles& files, IEMapLayoutPictures* pictures,
                  QWidget* parent);

} // namespace EMAP
