#pragma once
// The audio node ("audio") of a connection with its 32 channel nodes
// ("channel000".."channel031"). It sends the connection's audio requests,
// hands the audio data the server pushes to its subscribers (the sound node)
// and keeps the texts the server sends for the camera tool panel.
//
// The send operations may be called from any thread; each reads the
// server's protocol version at the moment of sending and sends nothing on a
// server too old for the request, or when the slot is not connected. The
// audio data list fires on the control socket thread.

#include "client/core/AppObject.h"
#include "client/core/AudioChannelState.h"
#include "framework/LockedStringList.h"
#include "framework/Notify.h"

#include <array>
#include <initializer_list>
#include <memory>

class CAppcCoreConnection;

class CAppcCoreAudioChannel : public CAppNode {
public:
    CAppcCoreAudioChannel(int number, IAppObject* audio, CAppcCoreConnection* connection,
                          CAppEnvironment* environment);
    int GetChannelNumber() const { return m_number; }
    CAppcCoreConnection* GetConnection() const { return m_pConnection; }
    CAudioChannelState* GetState() { return &m_state; }

    // After login: a channel the server has asks for its name (video
    // message 5 {5, n}; servers above version 9).
    void OnConnected();
    void Reset() { m_state.Reset(); }

private:
    int m_number;
    CAppcCoreConnection* m_pConnection;
    CAudioChannelState m_state;
};

// What the audio data list passes as its code: the address of this record,
// valid only during the call (subscribers copy what they keep).
struct AudioDataRecord {
    DWORD value;       // the message's word at byte 4
    const BYTE* data;  // the samples
    DWORD length;      // bytes at data
};

class CAppcCoreAudio : public CAppNode {
public:
    static constexpr int kChannelCount = 32;

    CAppcCoreAudio(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment);
    ~CAppcCoreAudio() override;

    int GetChannelCount() const { return kChannelCount; }
    // Null for an index outside 0..31.
    CAppcCoreAudioChannel* GetChannel(int index);

    static constexpr LONG kControlDisplayInUse = 36;
    static constexpr LONG kControlSelectAudio = 38;
    static constexpr LONG kControlSelect39 = 39;
    static constexpr LONG kControlButtonCode = 80;

    // After login: the text list emptied, control message 80 {0, 1, 0, 0}
    // on servers above version 37, then every channel's OnConnected.
    void OnConnected();
    void Reset();
    // Bit i belongs to channel i (flag A).
    void SetChannelAvailableMask(DWORD mask);
    // Bit i set when channel i is being sent (flag D).
    DWORD GetActiveChannelMask();
    // Each returns whether the request was queued.
    BOOL SendControl36(DWORD value);
    BOOL SendButtonCode(DWORD code);
    BOOL SendControl38(DWORD a, DWORD b);
    BOOL SendControl39(DWORD value);
    // Control socket thread: one audio data message of the server.
    void OnAudioData(DWORD value, const BYTE* data, DWORD length);

    CLockedStringList* GetTextList() { return &m_textList; }
    CNotifyCallback& GetAudioDataList() { return m_audioDataList; }

private:
    // The version gate and the send in one: 0 when the slot is missing or
    // its server's version is not above minVersion.
    BOOL SendWords(LONG type, DWORD minVersion, std::initializer_list<DWORD> words);

    CAppcCoreConnection* m_pConnection;
    std::array<std::unique_ptr<CAppcCoreAudioChannel>, kChannelCount> m_channels;
    CNotifyCallback m_audioDataList;
    CLockedStringList m_textList;
};
