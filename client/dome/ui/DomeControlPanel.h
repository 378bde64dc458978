#pragma once
// CDomeControlPanel: the small floating window that steers the dome of the
// camera selected on the main display: six move buttons that move while
// held (or one step per click in step mode), three speeds, a slider, nine
// presets, the preset sequence, the step mode and a menu of the dome's
// further commands. Everything goes through the current camera's
// IDomeDevice; only the controls whose commands that dome supports are
// shown.
//
// The window is frameless and a tool window of its parent (the main
// window), hidden when made; its close button and closing only hide it. It
// is dragged by its background. Keys pressed while it has the focus go
// first to the main window's accelerators (the hook the main window hands
// in), then to the dome key bindings.
//
// Posted messages reach it through its message window (GetSafeHwnd): the
// move buttons' pressed states, the display's selection, every camera's
// dome state and every dome's status bits. It subscribes to those in its
// constructor and withdraws every subscription in its destructor.
//
// GUI thread only.

#include "client/dome/DomeDevice.h"
#include "client/dome/ui/DomePanelSite.h"
#include "platform/msg/Message.h"
#include "platform/msg/Window.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <functional>

class CCustomButton;
class CCustomSlider;
class CDomeControlInput;
class QMenu;
class QPushButton;

class CDomeControlPanel : public QWidget, private IMessageHandler {
    Q_OBJECT
public:
    // The move buttons' indexes, as their pressed-state messages carry them.
    enum MoveButton { kLeft = 0, kRight, kUp, kDown, kZoomIn, kZoomOut, kMoveButtonCount };
    enum SpeedButton { kSlow = 0, kNormal, kFast, kSpeedButtonCount };
    static constexpr int kPresetCount = 9;

    // The main window's accelerator step: TRUE when the key ran one of its
    // commands.
    using AcceleratorHook = std::function<BOOL(const MSG&)>;

    // site and input are not owned and outlive the panel; input may be null.
    CDomeControlPanel(IDomePanelSite* site, CDomeControlInput* input, QWidget* parent = nullptr);
    ~CDomeControlPanel() override;

    void SetAcceleratorHook(AcceleratorHook hook) { m_accelerators = std::move(hook); }
    // Every tooltip again from the current language's texts.
    void SetButtonTips();
    // Shows and hides the controls by what the current dome supports.
    void UpdateButtons();

    HWND GetSafeHwnd() const { return m_window.GetSafeHwnd(); }
    IDomeDevice* GetDome() const { return m_dome; }
    int GetCurrentCamera() const { return m_currentCamera; }
    double GetSpeed() const { return m_speed; }

    // The command menu as the current dome's flags make it (empty without a
    // dome), and what choosing an item of it does.
    void BuildCommandMenu(QMenu& menu);
    void OnMenuCommand(UINT id);

    // The controls, for the main window's layout tests and the tests.
    CCustomButton* MoveButton(int index) const { return m_moveButtons[static_cast<size_t>(index)]; }
    CCustomButton* SpeedButtonAt(int index) const { return m_speedButtons[static_cast<size_t>(index)]; }
    CCustomButton* PresetButton(int index) const { return m_presetButtons[static_cast<size_t>(index)]; }
    CCustomButton* StepButton() const { return m_stepButton; }
    CCustomButton* SequenceButton() const { return m_sequenceButton; }
    CCustomButton* MenuButton() const { return m_menuButton; }
    CCustomSlider* Slider() const { return m_slider; }
    QPushButton* CloseButton() const { return m_closeButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Subscribe(bool add);
    void TakeCamera(int cameraNumber);
    void OnDomeStateChanged();
    void OnMoveButtonState(bool pressed, int index);
    void OnMoveButtonClicked(int index);
    void OnSpeedClicked(int index);
    void OnPresetClicked(int index);
    void OnSequenceClicked();
    void OnSliderReleased();
    void OnMenuButton();
    bool HandleKey(QKeyEvent* event);

    IDomePanelSite* m_site;
    CDomeControlInput* m_input;
    IDomeDevice* m_dome = nullptr;
    AcceleratorHook m_accelerators;
    std::array<CCustomButton*, kSpeedButtonCount> m_speedButtons{};
    std::array<CCustomButton*, kMoveButtonCount> m_moveButtons{};
    std::array<CCustomButton*, kPresetCount> m_presetButtons{};
    CCustomButton* m_stepButton = nullptr;
    CCustomButton* m_sequenceButton = nullptr;
    CCustomButton* m_menuButton = nullptr;
    CCustomSlider* m_slider = nullptr;
    QPushButton* m_closeButton = nullptr;
    double m_speed = 0.0;
    QFont m_presetFont;
    bool m_dragging = false;
    QPoint m_dragWindowPos;
    QPoint m_dragStart;
    int m_currentCamera = 0;
    bool m_subscribed = false;
    // Last member: made after the rest of the panel, destroyed first.
    CMessageWindow m_window{this};
};
