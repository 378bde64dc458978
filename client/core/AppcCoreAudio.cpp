/*
 * Checks the server's protocol version before each audio request and passes incoming audio data to
 * the subscribers. The node's own requests go through SendWords to the control connection, while a
 * channel asks for its name over the video connection. A channel asks only if its flag A is set,
 * so SetChannelAvailableMask has to run before OnConnected.
 */
#include "client/core/AppcCoreAudio.h"

#include "client/core/AppcCoreConnection.h"

#include <cstring>
#include <vector>

namespace {

// A missing connection counts as version 0, which fails every version check here.
DWORD VersionOf(CAppcCoreConnection* connection)
{
    return connection ? connection->GetStatus()->GetProtocolVersion() : 0;
}

} // namespace

CAppcCoreAudioChannel::CAppcCoreAudioChannel(int number, IAppObject* audio, CAppcCoreConnection* connection,
                                             CAppEnvironment* environment)
    : CAppNode(audio, environment, NumberedNodeName("channel", number)), m_number(number),
      m_pConnection(connection)
{
}

CAppcCoreAudio::CAppcCoreAudio(IAppObject* state, CAppcCoreConnection* connection, CAppEnvironment* environment)
    : CAppNode(state, environment, u"audio"), m_pConnection(connection)
{
    for (int i = 0; i < kChannelCount; ++i) {
        m_channels[i] = std::make_unique<CAppcCoreAudioChannel>(i, this, connection, environment);
        m_children.Add(m_channels[i].get());
    }
}

// The list belongs to the base class and outlives the channel array, so its pointers are dropped
// before the channels are freed.
CAppcCoreAudio::~CAppcCoreAudio() { m_children.Clear(); }

CAppcCoreAudioChannel* CAppcCoreAudio::GetChannel(int index)
{
    return index < 0 || index >= kChannelCount ? nullptr : m_channels[index].get();
}

void CAppcCoreAudioChannel::OnConnected()
{
    if (!m_state.GetFlagA() || m_pConnection == nullptr || VersionOf(m_pConnection) <= 9)
        return;
    const BYTE body[2] = {5, static_cast<BYTE>(m_number)};
    m_pConnection->SendVideo(5, body, sizeof(body));
}

BOOL CAppcCoreAudio::SendWords(LONG type, DWORD minVersion, std::initializer_list<DWORD> words)
{
    // The limit itself is refused: with minVersion 37 the first server served is version 38.
    if (m_pConnection == nullptr || VersionOf(m_pConnection) <= minVersion)
        return FALSE;
    return m_pConnection->SendControlWords(type, words);
}

void CAppcCoreAudio::OnConnected()
{
    m_textList.RemoveAll();
    SendWords(kControlButtonCode, 37, {0, 1, 0, 0});
    for (auto& channel : m_channels)
        channel->OnConnected();
}

void CAppcCoreAudio::Reset()
{
    for (auto& channel : m_channels)
        channel->Reset();
}

void CAppcCoreAudio::SetChannelAvailableMask(DWORD mask)
{
    // Channels whose bit is 0 are cleared too: mask 5 sets channels 0 and 2 and resets the other
    // thirty.
    for (int i = 0; i < kChannelCount; ++i)
        m_channels[i]->GetState()->SetFlagA(((mask >> i) & 1u) != 0);
}

DWORD CAppcCoreAudio::GetActiveChannelMask()
{
    DWORD mask = 0;
    for (int i = 0; i < kChannelCount; ++i)
        if (m_channels[i]->GetState()->GetFlagD())
            mask |= 1u << i;
    return mask;
}

BOOL CAppcCoreAudio::SendControl36(DWORD value) { return SendWords(kControlDisplayInUse, 4, {value}); }

BOOL CAppcCoreAudio::SendButtonCode(DWORD code) { return SendWords(kControlButtonCode, 37, {code, 0, 0, 0}); }

// The arguments go out swapped: a = 7, b = 2 sends {2, 7, 1}.
BOOL CAppcCoreAudio::SendControl38(DWORD a, DWORD b) { return SendWords(kControlSelectAudio, 4, {b, a, 1}); }

BOOL CAppcCoreAudio::SendControl39(DWORD value) { return SendWords(kControlSelect39, 9, {value, 0, 0}); }

void CAppcCoreAudio::OnAudioData(DWORD value, const BYTE* data, DWORD length)
{
    // The record lives on this stack frame, so subscribers must be done with its address before
    // Fire returns.
    AudioDataRecord record{value, data, length};
    m_audioDataList.Fire(nullptr, static_cast<UINT64>(reinterpret_cast<uintptr_t>(&record)), 0);
}
