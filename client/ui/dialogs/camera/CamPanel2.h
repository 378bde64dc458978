#pragma once
// CCamPanel2: the "Alarms" page of the camera settings dialog: what the
// client does when the camera reports motion, loss of its video signal or an
// analytics (VCA) event: play a sound file, show a notice, show the camera.
//
// Load (camera) shows the camera's values; Apply (camera) writes every
// toggle and path back, in the order of the groups (motion, signal loss,
// VCA); each setter marks the settings changed only when the value
// changes. "Browse ..." asks for a .wav file and writes the chosen path into
// the group's edit. Nothing is checked: an empty path is stored empty.
//
// Load and Apply do nothing for a camera number that names no camera.
// GUI thread only.

#include "controls/BaseDialog.h"

#include <array>

class CAppc;
class CAppcCore;
class CCustomButton;
class QLineEdit;

class CCamPanel2 : public CBaseDialog {
public:
    // The three groups and, within each, the reactions.
    enum Group { kMotion = 0, kNoSignal = 1, kAnalytics = 2 };
    enum Reaction { kSound = 0, kNotify = 1, kShow = 2 };

    CCamPanel2(CAppc* root, QWidget* parent, const RECT& rect);

    void Load(int camera);
    void Apply(int camera);

    // Null where the group has no such control (the VCA group has neither
    // sound toggle, path nor browse button).
    CCustomButton* Toggle(int group, int reaction) const { return m_toggles[static_cast<size_t>(group)][static_cast<size_t>(reaction)]; }
    QLineEdit* PathEdit(int group) const { return m_paths[static_cast<size_t>(group)]; }
    CCustomButton* BrowseButton(int group) const { return m_browse[static_cast<size_t>(group)]; }

    // "Browse ..." of a group (public for the tests that drive it).
    void OnBrowse(int group);

private:
    CAppcCore* m_core;
    std::array<std::array<CCustomButton*, 3>, 3> m_toggles{};
    std::array<QLineEdit*, 3> m_paths{};
    std::array<CCustomButton*, 3> m_browse{};
};
