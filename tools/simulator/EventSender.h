#pragma once
// The sender side of the outside event-listener protocol: connect to the
// client's listening port, send event messages (type 1, 396-byte body) and
// read one acknowledgement (type 2, 4 bytes) per accepted event. A refused
// event gets no acknowledgement: the receiver closes the connection.

#include "tools/simulator/Wire.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zem::sim {

struct OutsideEvent {
    std::string login;            // ANSI, for reaching the sender's server (32-byte field)
    std::string password;         // ANSI, for reaching the sender's server
    std::string receiverPassword; // ANSI, must match the receiver's setting
    std::string text;             // ANSI, 128-byte field
    std::string source;           // ANSI, 32-byte field
    std::uint32_t serverPort = 8000;
    std::uint32_t loginOption = 0;
    std::uint16_t actionKind = 0;
    std::uint16_t actionParameter = 0;
};

inline constexpr std::int32_t kEventMessageType = 1;
inline constexpr std::int32_t kEventBodyLength = 396;
inline constexpr std::int32_t kEventAckType = 2;

// The 396-byte body. A 32-byte text of exactly 32 characters fills its field
// without a terminator, which the receiver reads as 32 characters.
Bytes EventBody(const OutsideEvent& e);

enum class SendResult { Acknowledged, Closed, ConnectFailed, TimedOut, BadAnswer };
const char* ToString(SendResult r);

// Sends the events on one connection in order and waits for each
// acknowledgement. Stops at the first event that is not acknowledged.
SendResult SendOutsideEvents(const std::string& host, std::uint16_t port, const std::vector<OutsideEvent>& events,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace zem::sim
