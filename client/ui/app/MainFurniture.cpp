/*
 * Builds the controls around the video area, wraps four of them in adapters that the window layout
 * can move and show, and passes recording and language changes on to them. Create has to run
 * before PlaceIn, which hands the layout raw pointers that are null until then. Ownership stays
 * here, so the layout must not use those pointers once this object is gone.
 */
#include "client/ui/app/MainFurniture.h"

#include "client/core/Appc.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/ui/main/FurnitureResources.h"
#include "client/ui/main/ZEMCDivision.h"
#include "client/ui/main/ZEMCInputs.h"
#include "client/ui/main/ZEMCOutputs.h"
#include "client/ui/main/ZEMCPanel.h"
#include "client/ui/main/ZEMCTools.h"
#include "controls/Branding.h"

// A box as the window layout sees it.
template <class Box>
class CMainFurniture::CBoxPart final : public IButtonBoxPart {
public:
    explicit CBoxPart(Box& box) : m_box(box) {}
    void Show(BOOL shown) override { m_box.Show(shown); }
    void SetOrigin(POINT origin) override { m_box.SetOrigin(origin.x, origin.y); }
    int GetRight() override
    {
        RECT bounds{};
        m_box.GetBoundingRect(&bounds);
        // Relayout takes 0 as no box in the way, and the video area then keeps its own left edge.
        return IsRectEmpty(&bounds) ? 0 : bounds.right;
    }

private:
    // Held by reference: a part must go before the box it wraps.
    Box& m_box;
};

CMainFurniture::CMainFurniture() = default;

CMainFurniture::~CMainFurniture()
{
    // The layout's parts first, then the boxes in the reverse order of
    // their making.
    m_divisionPart.reset();
    m_outputsPart.reset();
    m_inputsPart.reset();
    m_toolsPart.reset();
    m_division.reset();
    m_panel.reset();
    m_tools.reset();
    m_inputs.reset();
    m_outputs.reset();
}

void CMainFurniture::Create(QWidget* window, CAppc* app, CAppcHolder* holder, ILayoutPictures* pictures,
                            Services services)
{
    // m_tools is made with or without a holder, so it tells whether Create has run; a second call
    // changes nothing.
    if (m_tools)
        return;
    if (holder) {
        m_outputs = std::make_unique<CZEMCOutputs>();
        m_outputs->Init(window, holder, pictures);
        m_outputsPart = std::make_unique<CBoxPart<CZEMCOutputs>>(*m_outputs);
        m_inputs = std::make_unique<CZEMCInputs>();
        m_inputs->SetPopupFunction(std::move(services.popup));
        m_inputs->SetAutoShowFunction(std::move(services.inputAlarm));
        m_inputs->Init(window, holder, pictures);
        m_inputsPart = std::make_unique<CBoxPart<CZEMCInputs>>(*m_inputs);
    }
    m_tools = std::make_unique<CZEMCTools>();
    m_tools->Init(window, std::move(services.command));
    m_toolsPart = std::make_unique<CBoxPart<CZEMCTools>>(*m_tools);
    m_panel = std::make_unique<CZEMCPanel>();
    m_panel->Create(app, window, IDB_MAIN_PANEL);
    m_panel->SetResellerPicture(LoadBrandingBitmap(BRANDING_BITMAP_DEALER));
    // Without an app, a GUI, a display or a surface the division box and its part stay null, and
    // PlaceIn hands that null to the layout.
    CAppcGuiDisplay* display = app && app->GetGui() ? app->GetGui()->GetDisplay() : nullptr;
    if (display && display->GetSurface()) {
        m_division = std::make_unique<CZEMCDivision>();
        m_division->Init(window, display);
        m_divisionPart = std::make_unique<CBoxPart<CZEMCDivision>>(*m_division);
    }
}

void CMainFurniture::PlaceIn(CMainWindowLayout& layout)
{
    // The function set below keeps a reference to the layout, so the layout must live as long as
    // the division box can call it.
    layout.SetButtonBoxes(m_toolsPart.get(), m_inputsPart.get(), m_outputsPart.get(), m_divisionPart.get());
    // A second column of layout buttons moves the video area.
    if (m_division)
        m_division->SetColumnsChangedFunction([&layout] { layout.UpdateNow(); });
    layout.SetMainPanel(m_panel.get());
}

void CMainFurniture::ShowRecording(BOOL recording, DWORD tick)
{
    // The picture is lit on odd ticks: tick 7 gives 7 % 2 = 1, tick 8 gives 0. Without recording
    // it is off at any tick.
    if (m_tools)
        m_tools->ShowRecording(recording, recording && (tick % 2) != 0);
}

void CMainFurniture::OnLanguageChanged()
{
    if (m_tools)
        m_tools->SetTooltips();
    if (m_inputs)
        m_inputs->StartRefreshTimer();
    if (m_outputs)
        m_outputs->StartRefreshTimer();
}
