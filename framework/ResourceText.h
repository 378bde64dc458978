#pragma once
// The user-text service: the text with a number in the current language.
// It is read from the current resource module (the language library that
// LoadLanguage made current); a text the library lacks falls back to the
// program's own English table, so an incomplete translation shows English
// rather than an empty label. A language change takes effect at the next
// call. Any thread may call.
//
// The framework's own English texts are compiled in here; the program adds
// them to its resource table with AddFrameworkTexts.

#include "platform/base/Types.h"
#include "platform/ui/ResourceModule.h"

#include <string>

// The text in the process code page; empty when neither the current module
// nor the program's own table has the id.
std::string LoadResourceText(UINT id);
void LoadResourceText(std::string& out, UINT id);
// The same text in UTF-16.
std::u16string LoadResourceTextW(UINT id);

// Text numbers of the framework and the client core.
namespace text_id {
inline constexpr UINT kSynopticTable = 162;
inline constexpr UINT kSynopticActive = 163;
inline constexpr UINT kSynopticChecking = 164;
inline constexpr UINT kSynopticInactive = 165;
inline constexpr UINT kSynopticNotTested = 166;
inline constexpr UINT kColumnNr = 167;
inline constexpr UINT kColumnName = 168;
inline constexpr UINT kColumnState = 169;
inline constexpr UINT kFramesPerSecond = 226;
inline constexpr UINT kLoadingModule = 5203;
inline constexpr UINT kServerEvents = 5208;
inline constexpr UINT kNewItem = 10350;
inline constexpr UINT kConnecting = 10901;
inline constexpr UINT kConnected = 10902;
inline constexpr UINT kError = 10903;
inline constexpr UINT kConnectionExpired = 10904;
} // namespace text_id

// Adds the framework's English texts to a program's resource table
// (existing entries of the same number are replaced).
void AddFrameworkTexts(CResourceModule& module);
