#pragma once
// What the operator has chosen for one camera of one server (local
// recording, caption colour, display option bits, picture format, reactions
// to motion, loss of signal and analytics events), what the server told about
// its picture (caption text, fisheye flags), and its three stream modes.
//
// Stored per settings set below the camera's node key (set%03d\...\cameraNNN)
// through CRegStorage. The tree's load only remembers the key; the values are
// read when the server reports the camera present (LoadPending), so a set's
// settings never overwrite what a camera without a server shows.
//
// Every operation takes the settings' recursive lock; the stream modes have
// their own. The local-recording notification fires inside the lock. Used by
// the GUI thread, the socket threads (caption, fisheye) and the drawing code.

#include "client/display/CameraDisplaySettings.h"
#include "client/media/StreamParams.h"
#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

#include <memory>
#include <string>

// A camera's three stream modes: 0 for views that want the first stream, 1
// for large views, 2 for small ones. Stored below the camera key in
// "stream" ("default") and "stream\MODE0".."MODE2".
class CCameraSettingsStream {
public:
    static constexpr int kModeCount = 3;

    CCameraSettingsStream();
    CCameraSettingsStream(const CCameraSettingsStream&) = delete;
    CCameraSettingsStream& operator=(const CCameraSettingsStream&) = delete;

    // Modes outside 0..2 leave out unchanged and change nothing.
    void GetMode(int mode, CStreamParams& out);
    void SetMode(int mode, const CStreamParams& params);
    BOOL GetDefault();
    void SetDefault(BOOL value);
    BOOL IsModified();
    void Load(const std::string& keyPath);
    void Save(const std::string& keyPath);

private:
    CCriticalSection m_lock;
    // Guarded by m_lock:
    BOOL m_bModified = FALSE;
    BOOL m_bDefault = FALSE;
    CStreamParams m_modes[kModeCount];
};

// The display surfaces read the caption and lens values through
// ICameraDisplaySettings.
class CCameraSettings : public ICameraDisplaySettings {
public:
    // The program's own notice sound, in the program folder.
    static constexpr const char* kDefaultSoundPath = "sounds/zemc_notice.wav";

    CCameraSettings();
    virtual ~CCameraSettings();
    CCameraSettings(const CCameraSettings&) = delete;
    CCameraSettings& operator=(const CCameraSettings&) = delete;

    std::string GetText() override;
    void CopyText(std::string& text) override;
    int GetTextColor() override;
    DWORD GetFlags() override;
    int GetSecondIndex();
    int GetPictureFormat() override;
    BOOL GetFisheye() override;
    BOOL GetFisheyeInvert() override;
    // Always -1: the display shows the rate it measures.
    double GetFrameRate() override { return -1.0; }
    // The second colour index: the preview's motion-detection grid.
    int GetGridColor() override { return GetSecondIndex(); }
    void SetText(std::u16string_view text);
    // Not a change of the stored settings: the server sends it on every
    // connection.
    void SetText(const std::string& text);
    // Stores the value modulo 10 (sign of the value) when it differs.
    void SetTextColor(int value);
    void SetSecondIndex(int value);
    void SetFlags(DWORD value);
    void SetFlag(DWORD mask, BOOL on);
    DWORD TestFlags(DWORD mask);
    void SetPictureFormat(int value);
    void SetFisheye(BOOL value);
    void SetFisheyeInvert(BOOL value);

    BOOL GetLocalRecord();
    void SetLocalRecord(BOOL value);
    BOOL IsModified();
    BOOL GetMotionSound();
    void SetMotionSound(BOOL value);
    std::string GetMotionPath();
    void SetMotionPath(const std::string& path);
    BOOL GetMinMotionShow();
    void SetMinMotionShow(BOOL value);
    BOOL GetMinMotionNotify();
    void SetMinMotionNotify(BOOL value);
    BOOL GetNosignalSound();
    void SetNosignalSound(BOOL value);
    std::string GetNosignalPath();
    void SetNosignalPath(const std::string& path);
    BOOL GetMinNosignalShow();
    void SetMinNosignalShow(BOOL value);
    BOOL GetMinNosignalNotify();
    void SetMinNosignalNotify(BOOL value);
    BOOL GetMinAnalyticsShow();
    void SetMinAnalyticsShow(BOOL value);
    BOOL GetMinAnalyticsNotify();
    void SetMinAnalyticsNotify(BOOL value);
    void ClearServerText();
    std::string GetPendingKey();

    // immediate 0 only remembers the key.
    void Load(const std::string& keyPath, BOOL immediate);
    void LoadPending();
    // Writes only when something changed, or when forced.
    void Save(const std::string& keyPath, BOOL force);

    CCameraSettingsStream* GetStreamModes() { return m_pStream.get(); }
    CNotify& GetLocalRecordNotify() { return m_localRecordNotify; }

private:
    // Lock held: stores a changed value and marks the settings modified.
    template <class T>
    void Change(T& field, T value);

    CCriticalSection m_lock;
    // Guarded by m_lock:
    BOOL m_bLocalRecord = FALSE;
    BOOL m_bModified = FALSE;
    std::string m_text;
    int m_textColor = 5;
    int m_secondIndex = 0;
    int m_pictureFormat = 0;
    DWORD m_flags = 3;
    BOOL m_bFisheye = FALSE;
    BOOL m_bFisheyeInvert = FALSE;
    BOOL m_bMotionSound = FALSE;
    std::string m_motionPath = kDefaultSoundPath;
    BOOL m_bMinMotionShow = FALSE;
    BOOL m_bMinMotionNotify = FALSE;
    BOOL m_bNosignalSound = FALSE;
    std::string m_nosignalPath = kDefaultSoundPath;
    BOOL m_bMinNosignalShow = FALSE;
    BOOL m_bMinNosignalNotify = FALSE;
    BOOL m_bMinAnalyticsShow = TRUE;
    BOOL m_bMinAnalyticsNotify = TRUE;
    std::unique_ptr<CCameraSettingsStream> m_pStream;
    std::string m_pendingKey;

    CNotify m_localRecordNotify;
};
