// Feeds arbitrary bytes, cut into arbitrary segments, through the receive
// path of an event connection: the fixed-size header check, the message
// reader and the event body reader into the event list. Nothing may be read
// past what is stored, and no more than one event's bytes may ever wait.
#include "client/core/EventReceiverSettings.h"
#include "client/net/EventSocket.h"
#include "client/net/MessageHeader.h"
#include "client/net/NetworkEventList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t step = 1 + data[0] % 97;
    CEventReceiverSettings settings;
    settings.SetPassword("pw");
    CNetworkEventList list;
    CEventFrameGate gate;
    CByteFifo fifo(CByteFifo::kMessageSocketLimit);
    for (size_t at = 1; at < size && !gate.IsBad(); at += step) {
        const int n = static_cast<int>(size - at < step ? size - at : step);
        const int good = gate.Feed(data + at, n);
        if (good > 0 && !fifo.Append(data + at, good))
            std::abort();
        const LONG r = ReadMessages(fifo, [&](LONG type, const BYTE* body, LONG length) -> LONG {
            if (type != kEventMessageType || length != kEventBodyLength)
                std::abort(); // the gate lets no other header through
            CNetworkEventRecord record;
            std::string password;
            if (!ReadNetworkEvent(body, length, record, password))
                std::abort();
            if (!settings.PasswordMatches(password))
                return ERROR_BAD_COMMAND;
            list.Add(record);
            return 0;
        });
        if (r != 0)
            break;
        if (fifo.GetCount() >= CEventFrameGate::kFrameSize)
            std::abort();
    }
    std::vector<CNetworkEventRecord> out;
    list.FetchNew(out);
    return 0;
}
