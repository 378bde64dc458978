#pragma once
// What an alarm input does when it goes off: which camera to show, whether
// to pop up and notify, which sound to play (and whether only once), and
// whether to switch the screen to a stored layout. Stored per settings set
// below the input's key: the values "input_camera_NN", "input_sound_NN",
// "input_sound_once_NN", "input_path_NN", "min_inputs_notify_NN",
// "min_inputs_show_NN", "layout_show_NN", "layout_show_confirm_NN" (NN the
// input number, two digits), and the layout in the subkey "layoutNN" while
// layout show is set.
//
// A set's load only remembers the key (immediate 0); the values are read
// when the server reports the input (LoadPending), so a set never changes
// what an input without a server does.
//
// Every operation takes the settings' lock. GUI thread (dialogs, the tree's
// Load and Save, the login actions); readers on any thread.

#include "client/display/DisplayLayout.h"
#include "platform/sync/CriticalSection.h"

#include <string>

class CInputSettings {
public:
    // The program's own alarm sound (a path without a leading "/" is taken
    // in the program folder).
    static constexpr const char* kDefaultSoundPath = "sounds/zemc_alarm.wav";
    // Cameras are numbered connection x 32 + camera.
    static constexpr int kMaxCamera = 2047;

    explicit CInputSettings(int inputNumber);
    CInputSettings(const CInputSettings&) = delete;
    CInputSettings& operator=(const CInputSettings&) = delete;

    int GetInputNumber() const { return m_inputNumber; }
    int GetCamera();
    BOOL GetNotify();
    BOOL GetShow();
    BOOL GetSound();
    std::string GetSoundPath();
    BOOL GetSoundOnce();
    BOOL GetLayoutShow();
    BOOL GetLayoutShowConfirm();
    CDisplayLayout GetLayout();
    BOOL IsModified();
    std::string GetPendingKey();

    // Each marks the settings modified when the value changes; the camera
    // is limited to 0..2047.
    void SetCamera(int value);
    void SetNotify(BOOL value);
    void SetShow(BOOL value);
    void SetSound(BOOL value);
    void SetSoundPath(const std::string& path);
    void SetSoundOnce(BOOL value);
    void SetLayoutShow(BOOL value);
    void SetLayoutShowConfirm(BOOL value);
    // Always marks the settings modified.
    void SetLayout(const CDisplayLayout& layout);

    // immediate 0 only remembers the key.
    void Load(const std::string& keyPath, BOOL immediate);
    void LoadPending();
    // Writes only when something changed, or when forced.
    void Save(const std::string& keyPath, BOOL force);

    // "name" + the input number as two digits.
    std::string ValueName(const char* name) const;
    // The layout's subkey below the input's key.
    std::string LayoutKey(const std::string& keyPath) const;

private:
    // Lock held: stores a changed value and marks the settings modified.
    template <class T>
    void Change(T& field, T value);

    const int m_inputNumber;
    CCriticalSection m_lock;
    // Guarded by m_lock:
    BOOL m_bModified = FALSE;
    int m_camera = 0;
    BOOL m_bNotify = TRUE;
    BOOL m_bShow = TRUE;
    BOOL m_bSound = TRUE;
    std::string m_soundPath = kDefaultSoundPath;
    BOOL m_bSoundOnce = FALSE;
    BOOL m_bLayoutShow = FALSE;
    BOOL m_bLayoutShowConfirm = FALSE;
    CDisplayLayout m_layout;
    std::string m_pendingKey;
};
