#pragma once
// MD5 (RFC 1321) and the challenge-login response, kept private to the
// simulator so that its check of a client's login does not share code with
// the client it checks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zem::sim {

std::array<std::uint8_t, 16> Md5(const void* data, std::size_t size);
// 32 lower-case hexadecimal digits.
std::string Md5Hex(const void* data, std::size_t size);

// The response a client must send to a challenge: H = hex MD5 of the
// password's ANSI bytes; the response is the hex MD5 of the UTF-16LE units of
// H followed by the challenge text (at most 47 units).
std::string ChallengeResponse(std::string_view passwordAnsi, std::u16string_view challenge);

} // namespace zem::sim
