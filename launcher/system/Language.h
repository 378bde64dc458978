#pragma once
// The name of the system's default language, by its Windows language
// identifier (LANGID: primary language in the low 10 bits, sublanguage in
// the high 6). The launcher tells Italian and Czech installations by it.
//
// The system's default language here is the locale of the environment
// (LC_ALL, then LC_MESSAGES, then LANG): "it_IT.UTF-8" is Italian (Italy),
// 0x0410. The "C" and "POSIX" locales count as English (United States).
//
// Any thread.

#include "platform/base/Types.h"

#include <string>

namespace zem::launcher {

// The LANGID of a locale name ("it_IT", "it_IT.UTF-8@euro", "cs"), 0 for
// one the table does not know. A language without its territory takes the
// language's main form ("it" is 0x0410).
WORD LangIdFromLocale(const std::string& locale);
// The system's default LANGID.
WORD GetSystemDefaultLangID();
// The language's name ("Italian(Standard)"), "" for an identifier the table
// does not name.
std::string LanguageName(WORD langId);
// The name of the system's default language.
std::string GetLanguage();

} // namespace zem::launcher
