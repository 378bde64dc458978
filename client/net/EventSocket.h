#pragma once
// CEventSocket: one connection of an outside system that sends events.
// Each event message (type 1, 396-byte body) carrying the receiver password
// is added to the event list and acknowledged (type 2, four zero bytes);
// anything else closes the connection without an answer.
//
// CEventFrameGate: every message on such a connection has the same fixed
// size, so its header is checked as soon as its 8 bytes are in, before any
// of the body is queued: a header that announces another type or length
// closes the connection at once instead of letting the sender fill the
// socket's receive queue with a large body first.
//
// Runs on the listener thread that accepted it (CEventThread).

#include "client/net/MsgSocket.h"

class CEventReceiverSettings;
class CNetworkEventList;

class CEventFrameGate {
public:
    static constexpr LONG kFrameSize = 8 + 396;

    // How many of the n bytes belong to frames with a good header (all n
    // while every header seen is good). Once a bad header was seen, the
    // result stops at the start of its frame and IsBad is true for good.
    int Feed(const BYTE* bytes, int n);
    bool IsBad() const { return m_bBad; }

private:
    BYTE m_header[8] = {};
    LONG m_offset = 0; // position in the current frame
    bool m_bBad = false;
};

class CEventSocket : public CMsgSocket {
public:
    CEventSocket(CNetworkEventList& list, CEventReceiverSettings& settings, DWORD connectionId, UINT closeMessage);
    ~CEventSocket() override;

    LONG OnMessage(LONG type, const BYTE* body, LONG length) override;
    void OnData(const BYTE* bytes, int n) override;

private:
    CNetworkEventList& m_list;
    CEventReceiverSettings& m_settings;
    CEventFrameGate m_gate;
};
