#pragma once
// Small string functions over narrow (ANSI code page) and wide (UTF-16)
// strings, used throughout the programs.

#include "platform/base/Types.h"

#include <string>
#include <string_view>
#include <vector>

void CopyStringA(std::string* out, const std::string& in);
// Up to the first zero of in, as a character pointer would be read.
void AnsiFromAnsi(std::string* out, const std::string& in);
// To the ANSI code page; characters it lacks become its default character.
void AnsiFromWide(std::string* out, std::u16string_view in);
void WideFromAnsi(std::u16string* out, std::string_view in);
// Every part before each separator, empty parts included; the rest after the
// last separator only when it is not empty.
void SplitString(std::vector<std::string>* out, std::string_view text, char separator);
// The IPv4 address of dotted text in network byte order, or INADDR_NONE
// (0xFFFFFFFF) for text that is not an address.
DWORD InetAddrFromString(const char* text);
