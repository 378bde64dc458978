/*
 * Receives events from an outside sender. Raw bytes pass the gate first, which follows frame
 * boundaries across reads, and only bytes it approves go on to the base class. OnMessage then
 * decodes a body, checks its password, stores the record and acknowledges it.
 */
#include "client/net/EventSocket.h"

#include "client/core/EventReceiverSettings.h"
#include "client/net/MessageHeader.h"
#include "client/net/NetworkEventList.h"

#include <algorithm>

int CEventFrameGate::Feed(const BYTE* bytes, int n)
{
    if (m_bBad)
        return 0;
    int at = 0;
    while (at < n) {
        if (m_offset < kMsgHeaderSize) {
            const int take = std::min(n - at, static_cast<int>(kMsgHeaderSize - m_offset));
            std::copy(bytes + at, bytes + at + take, m_header + m_offset);
            m_offset += take;
            at += take;
            if (m_offset < kMsgHeaderSize)
                break;
            const MsgHeader h = ReadMsgHeader(m_header);
            if (h.type != kEventMessageType || h.length != kEventBodyLength) {
                m_bBad = true;
                // With a good 404-byte frame and a bad header in one read, at is 412 and the
                // result 404. If 5 header bytes came earlier, at is 3 and the result -5, so the
                // caller forwards nothing.
                return at - kMsgHeaderSize; // may be negative when the header began in an earlier call
            }
            continue;
        }
        const int take = std::min(n - at, static_cast<int>(kFrameSize - m_offset));
        m_offset += take;
        at += take;
        if (m_offset == kFrameSize)
            m_offset = 0;
    }
    return n;
}

CEventSocket::CEventSocket(CNetworkEventList& list, CEventReceiverSettings& settings, DWORD connectionId,
                           UINT closeMessage)
    : CMsgSocket(connectionId, closeMessage), m_list(list), m_settings(settings)
{
}

CEventSocket::~CEventSocket() = default;

void CEventSocket::OnData(const BYTE* bytes, int n)
{
    const int good = m_gate.Feed(bytes, n);
    if (good > 0)
        CMsgSocket::OnData(bytes, good);
    // Good frames ahead of a bad header are passed on first; that may already have closed the
    // socket, hence the handle test.
    if (m_gate.IsBad() && m_hSocket != INVALID_SOCKET)
        OnDisconnect(ERROR_BAD_COMMAND);
}

LONG CEventSocket::OnMessage(LONG type, const BYTE* body, LONG length)
{
    if (type != kEventMessageType || length != kEventBodyLength)
        return ERROR_BAD_COMMAND;
    CNetworkEventRecord record;
    std::string receiverPassword;
    if (!ReadNetworkEvent(body, length, record, receiverPassword))
        return ERROR_BAD_COMMAND;
    if (!m_settings.PasswordMatches(receiverPassword))
        return ERROR_BAD_COMMAND;
    record.senderAddress = GetPeerText();
    m_list.Add(record);
    static const BYTE kAck[4] = {0, 0, 0, 0};
    SendMsg(kEventAckType, kAck, sizeof(kAck));
    return 0;
}
