#pragma once
// CCamPanel1: the "Display" page of the camera settings dialog.
//
// - The caption toggles ("Camera name", "FPS", "Current time": caption flags
//   1, 4 and 2) and "Change color" act at once on every camera of every
//   connection, not only on the edited one, and redraw the preview and the
//   main window's surface once.
// - Load (camera) shows the camera's local recording, its stream settings'
//   "default" value (a check box that stays hidden) and its three stream
//   modes, each on its own CCamPanelStream sub-page; the "Use settings when
//   camera :" list chooses the sub-page shown.
// - Apply (camera) writes them back: a changed recording choice is stored
//   and sent to the server; a changed stream mode is stored and, when the
//   camera's views need that mode now, sent to the server at once.
// - The button beside the recording list opens the list of recording
//   cameras (CCamRecordDlg). A camera switched off there is read back into
//   the recording list when it closes, so a later Apply does not switch the
//   camera on again.
//
// Load and Apply do nothing for a camera number that names no camera.
// GUI thread only.

#include "controls/BaseDialog.h"

#include <array>

class CAppc;
class CAppcCore;
class CAppcGui;
class CCamPanelStream;
class CCustomButton;
class QCheckBox;
class QComboBox;

class CCamPanel1 : public CBaseDialog {
public:
    static constexpr int kModeCount = 3;
    // Caption flags of the three toggles, in their order on the page.
    static constexpr DWORD kCaptionFlags[3] = {1, 4, 2};
    // The caption colour cycles through the caption colour table.
    static constexpr int kCaptionColours = 10;

    // A child page of the parent, moved to the rectangle.
    CCamPanel1(CAppc* root, QWidget* parent, const RECT& rect);
    ~CCamPanel1() override;

    void Load(int camera);
    void Apply(int camera);

    // The camera last loaded, -1 before.
    int GetCamera() const { return m_camera; }

    // The controls, for the dialog and the tests.
    CCustomButton* CaptionButton(int index) const { return m_captions[static_cast<size_t>(index)]; }
    CCustomButton* ColorButton() const { return m_color; }
    CCustomButton* RecordButton() const { return m_recordButton; }
    QComboBox* RecordList() const { return m_record; }
    QComboBox* ModeList() const { return m_modes; }
    QCheckBox* DefaultBox() const { return m_default; }
    CCamPanelStream* StreamPage(int mode) const { return m_streams[static_cast<size_t>(mode)]; }

    // The button handlers (public for the tests that drive them).
    void OnCaptionButton(int index);
    void OnChangeColor();
    void OnRecordButton();
    // The shown sub-page follows the stream-mode list.
    void UpdateStreamPages();

protected:
    // Repaints the preview and redraws the main window's surface once.
    virtual void RedrawDisplays();

private:
    // The recording list shows the camera's "cam_local_rec".
    void LoadRecording(int camera);

    CAppc* m_root;
    CAppcGui* m_gui;
    CAppcCore* m_core;
    int m_camera = -1;
    std::array<CCustomButton*, 3> m_captions{};
    CCustomButton* m_color = nullptr;
    QComboBox* m_record = nullptr;
    CCustomButton* m_recordButton = nullptr;
    QComboBox* m_modes = nullptr;
    QCheckBox* m_default = nullptr;
    std::array<CCamPanelStream*, kModeCount> m_streams{};
};
