#pragma once
// CMainFurniture: the main window's button boxes and main panel: the tools
// column, the screen-division column, the input and output buttons and the
// picture panel in the top-right corner. The main dialog makes them in its
// OnInitDialog, in the order outputs, inputs, tools, panel, division, and
// hands them to its window layout, which places them and shows them in
// Normal mode only.
//
// The boxes and the panel go with this object, before the object tree
// they are subscribed to. GUI thread only.

#include "client/ui/app/MainWindowLayout.h"

#include <functional>
#include <memory>
#include <string>

class CAppc;
class CAppcHolder;
class CZEMCDivision;
class CZEMCInputs;
class CZEMCOutputs;
class CZEMCPanel;
class CZEMCTools;
class QWidget;
struct ILayoutPictures;

class CMainFurniture {
public:
    // What the furniture asks of the main window.
    struct Services {
        // A tool button's command.
        std::function<void(UINT id)> command;
        // A short notice in the main window's pop-up.
        std::function<void(const std::string& text)> popup;
        // An input (connection x 32 + input) in alarm or no longer, for the
        // auto-show of the main window.
        std::function<void(int id, BOOL active)> inputAlarm;
    };

    CMainFurniture();
    ~CMainFurniture();
    CMainFurniture(const CMainFurniture&) = delete;
    CMainFurniture& operator=(const CMainFurniture&) = delete;

    // Makes the boxes and the panel on the window (the tree's parts that
    // are missing are skipped); pictures: the GUI module's layout and
    // button pictures, or null.
    void Create(QWidget* window, CAppc* app, CAppcHolder* holder, ILayoutPictures* pictures, Services services);
    // Hands the boxes and the panel to the layout.
    void PlaceIn(CMainWindowLayout& layout);
    // The recording button: checked while recording, its picture blinking
    // with the main window's ticks.
    void ShowRecording(BOOL recording, DWORD tick);
    // The tooltips in the current language.
    void OnLanguageChanged();

    // Null until Create (and for the parts the tree could not serve).
    CZEMCTools* GetTools() const { return m_tools.get(); }
    CZEMCDivision* GetDivision() const { return m_division.get(); }
    CZEMCInputs* GetInputs() const { return m_inputs.get(); }
    CZEMCOutputs* GetOutputs() const { return m_outputs.get(); }
    CZEMCPanel* GetPanel() const { return m_panel.get(); }

private:
    template <class Box>
    class CBoxPart;

    std::unique_ptr<CZEMCOutputs> m_outputs;
    std::unique_ptr<CZEMCInputs> m_inputs;
    std::unique_ptr<CZEMCTools> m_tools;
    std::unique_ptr<CZEMCPanel> m_panel;
    std::unique_ptr<CZEMCDivision> m_division;
    std::unique_ptr<IButtonBoxPart> m_toolsPart;
    std::unique_ptr<IButtonBoxPart> m_inputsPart;
    std::unique_ptr<IButtonBoxPart> m_outputsPart;
    std::unique_ptr<IButtonBoxPart> m_divisionPart;
};
