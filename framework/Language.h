#pragma once
// The user-interface languages: the table of the 21 languages, the current
// language, and the language library that replaces the program's own
// (English) texts while it is loaded.
//
// A language library is a resource library of platform/ui's format named
// <module>_lang_<code>.so in the folder "lang" of the program folder
// ("zemc" for the client, "zemx_archive" for the archive tool). It is loaded
// from there only, by its full path, never through a library search, so no
// other folder can slip a library in. It is used only when its "FileVersion"
// text is exactly the program's own: a library of another release may lack
// texts or number them differently.
//
// The XML language tables (lang/lang_<code>.xml beside lang/lang_en.xml)
// add English-to-translation pairs to two process-wide maps; the program
// itself does not switch them on.
//
// GUI thread only, except GetLanguageIndex and the read-only table look-ups.

#include "platform/ui/ResourceModule.h"

#include <string>

inline constexpr int kLanguageCount = 21;

// "en", "de", ... ; "???" outside 0..20.
std::string GetLanguageCode(int index);
// "ENGLISH", "DEUTSCH", ... ; "???" outside 0..20.
std::string GetLanguageName(int index);
// Exact, case-sensitive; -1 when no language has the code.
int FindLanguageIndex(const std::string& code);
int GetLanguageIndex();
// Clamped into 0..20.
void SetLanguageIndex(int index);

// The full path of the library of that module and language.
std::string LanguageModulePath(const std::string& module, int index);
bool LanguageModuleExists(const std::string& module, int index);
// Loads the current language's library and makes it the current resource
// module (the program's own when none is accepted); the previous library is
// let go. True when a library is now in use.
bool LoadLanguage(const std::string& module, bool loadXml);
// The language library in use, null when the program's own texts are.
ResourceModulePtr GetLanguageModule();

// The "FileVersion" text of a resource module; empty for null.
std::string GetFileVersionText(const CResourceModule* module);

// Adds the XML table pairs of that language; false (nothing added) when
// either file is missing, does not parse or the two differ in length.
bool LoadLanguageXml(int index);
// The translation of an English text from those maps; false when none.
bool FindXmlTranslation(const std::string& english, std::string& out);
bool FindXmlTranslationW(const std::u16string& english, std::u16string& out);
