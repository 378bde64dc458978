#pragma once
// The audio node ("audio") of a connection with its 32 channel nodes
// ("channel000".."channel031"). The channels' models and requests are added
// with the audio code; here they hold their place in the tree.

#include "client/core/AppObject.h"
#include "client/core/AudioChannelState.h"

#include <array>
#include <memory>

class CAppcCoreConnection;

class CAppcCoreAudioChannel : public CAppNode {
public:
    CAppcCoreAudioChannel(int number, IAppObject* audio, CAppcCoreConnection* connection,
                          CAppEnvironment* environment);
    int GetChannelNumber() const { return m_number; }
    CAppcCoreConnection* GetConnection() const { return m_pConnection; }
    CAudioChannelState* GetState() { return &m_state; }

private:
    int m_number;
    CAppcCoreConnection* m_pConnection;
    CAudioChannelState m_state;
};

class CAppcCoreAudio : public CAppNode {
public:
    static constexpr int kChannelCount = 32;

    CAppcCoreAudio(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment);
    ~CAppcCoreAudio() override;

    int GetChannelCount() const { return kChannelCount; }
    // Null for an index outside 0..31.
    CAppcCoreAudioChannel* GetChannel(int index);

private:
    std::array<std::unique_ptr<CAppcCoreAudioChannel>, kChannelCount> m_channels;
};
