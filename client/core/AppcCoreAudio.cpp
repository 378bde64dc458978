#include "client/core/AppcCoreAudio.h"

CAppcCoreAudioChannel::CAppcCoreAudioChannel(int number, IAppObject* audio, CAppcCoreConnection* connection,
                                             CAppEnvironment* environment)
    : CAppNode(audio, environment, NumberedNodeName("channel", number)), m_number(number),
      m_pConnection(connection)
{
}

CAppcCoreAudio::CAppcCoreAudio(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment)
    : CAppNode(state, environment, u"audio")
{
    for (int i = 0; i < kChannelCount; ++i) {
        m_channels[i] = std::make_unique<CAppcCoreAudioChannel>(i, this, connection, environment);
        m_children.Add(m_channels[i].get());
    }
}

CAppcCoreAudio::~CAppcCoreAudio() { m_children.Clear(); }

CAppcCoreAudioChannel* CAppcCoreAudio::GetChannel(int index)
{
    return index < 0 || index >= kChannelCount ? nullptr : m_channels[index].get();
}
