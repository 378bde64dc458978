#pragma once
// A scripted client for the simulator's tests: a blocking TCP socket that
// sends and receives whole messages, written from the wire layouts alone.

#include "tools/simulator/Md5.h"
#include "tools/simulator/Messages.h"
#include "tools/simulator/Wire.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zem::sim::test {

using namespace std::chrono_literals;

class RawClient {
public:
    RawClient() = default;
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connect(std::uint16_t port);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    bool Send(std::int32_t type, const Bytes& body);
    bool SendBytes(const Bytes& bytes);

    // The next whole message, or nullopt on time-out, end of stream or a
    // header out of range (see Malformed()).
    std::optional<Message> Receive(std::chrono::milliseconds timeout = 10s);
    // The next message of `type`, skipping others.
    std::optional<Message> ReceiveType(std::int32_t type, std::chrono::milliseconds timeout = 10s);
    // Reads until the peer ends the connection; false on time-out.
    bool WaitClosed(std::chrono::milliseconds timeout = 10s);
    // Raw bytes as they arrive (for headers the reader refuses).
    Bytes ReceiveRaw(std::size_t n, std::chrono::milliseconds timeout = 10s);

    bool Closed() const { return m_eof; }
    bool Malformed() const { return m_malformed; }

private:
    bool Fill(std::chrono::steady_clock::time_point deadline);

    int m_fd = -1;
    MessageReader m_reader;
    Bytes m_raw;      // bytes taken by ReceiveRaw's caller not yet given to the reader
    bool m_eof = false;
    bool m_malformed = false;
};

// Bodies the client sends.
Bytes EmptyControlLogin();
Bytes ControlCredentials(const std::string& user, const std::string& password);
Bytes EmptyVideoLogin();
Bytes VideoCredentials(const std::string& user, const std::string& password, std::uint8_t flags = 0);
Bytes ChallengeLoginBody(const std::string& user, const std::string& response, std::uint32_t flags = 0);
Bytes Words(std::initializer_list<std::uint32_t> words);

// Whole login sequences; return the final status, nullopt when the sequence broke.
std::optional<std::uint32_t> LoginControl(RawClient& c, const std::string& user, const std::string& password);
std::optional<std::uint32_t> LoginVideo(RawClient& c, const std::string& user, const std::string& password,
                                        Message* reply = nullptr);

} // namespace zem::sim::test
