/*
 * Works out the user's language from the POSIX locale variables and expresses it as a Windows
 * language identifier and an English name. The first locale variable with a value is stripped to
 * language and region, looked up in one constant table to get the identifier, and that identifier
 * is looked up in a second table to get the name. The tables don't cover the same set: some
 * locales, such as rm_CH, have an identifier but no name, and the result is then an empty string.
 * Nothing is cached, so each call reads the environment again.
 */
#include "launcher/system/Language.h"

#include <cstdlib>
#include <cstring>

namespace zem::launcher {

namespace {

// The low ten bits of an identifier are the language and the upper six the sublanguage: 0x0809 is
// language 9 (English) with sublanguage 2 (United Kingdom).
struct LanguageRow {
    WORD id;
    const char* name;
};

// The locale must be written as Normalise returns it: language_REGION, plus "@latin" where needed.
// A row with a codeset would never match exactly.
struct LocaleRow {
    const char* locale;
    WORD id;
};

// clang-format off
const LanguageRow kNames[] = {
    {0x0000, "Language Neutral"},
    {0x0400, "Process Default Language"},
    {0x0401, "Arabic (Saudi Arabia)"},
    {0x0402, "Bulgarian"},
    {0x0403, "Catalan"},
    {0x0404, "Chinese (Taiwan Region)"},
    {0x0405, "Czech"},
    {0x0406, "Danish"},
    {0x0407, "German(Standard)"},
    {0x0408, "Greek"},
    {0x0409, "English (United States)"},
    {0x040a, "Spanish (Traditional Sort)"},
    {0x040b, "Finnish"},
    {0x040c, "French(Standard)"},
    {0x040d, "Hebrew"},
    {0x040e, "Hungarian"},
    {0x040f, "Icelandic"},
    {0x0410, "Italian(Standard)"},
    {0x0411, "Japanese"},
    {0x0412, "Korean"},
    {0x0413, "Dutch(Standard)"},
    {0x0414, "Norwegian(Bokmal)"},
    {0x0415, "Polish"},
    {0x0416, "Portuguese(Brazilian)"},
    {0x0418, "Romanian"},
    {0x0419, "Russian"},
    {0x041a, "Croatian"},
    {0x041b, "Slovak"},
    {0x041c, "Albanian"},
    {0x041d, "Swedish"},
    {0x041e, "Thai"},
    {0x041f, "Turkish"},
    {0x0421, "Indonesian"},
    {0x0422, "Ukrainian"},
    {0x0423, "Belarusian"},
    {0x0424, "Slovenian"},
    {0x0425, "Estonian"},
    {0x0426, "Latvian"},
    {0x0427, "Lithuanian"},
    {0x0429, "Farsi"},
    {0x042a, "Vietnamese"},
    {0x042d, "Basque"},
    {0x0436, "Afrikaans"},
    {0x0438, "Faeroese"},
    {0x0801, "Arabic(Iraq)"},
    {0x0804, "Chinese(PRC)"},
    {0x0807, "German(Swiss)"},
    {0x0809, "English (United Kingdom)"},
    {0x080a, "Spanish(Mexican)"},
    {0x080c, "French(Belgian)"},
    {0x0810, "Italian(Swiss)"},
    {0x0812, "Korean(Johab)"},
    {0x0813, "Dutch(Belgian)"},
    {0x0814, "Norwegian(Nynorsk)"},
    {0x0816, "Portuguese(Standard)"},
    {0x081a, "Serbian(Latin)"},
    {0x081d, "Swedish(Finland)"},
    {0x0c01, "Arabic(Egypt)"},
    {0x0c04, "Chinese (Hong Kong SAR, PRC)"},
    {0x0c07, "German(Austrian)"},
    {0x0c09, "English(Australian)"},
    {0x0c0a, "Spanish (Modern Sort)"},
    {0x0c0c, "French(Canadian)"},
    {0x0c1a, "Serbian(Cyrillic)"},
    {0x1001, "Arabic(Libya)"},
    {0x1004, "Chinese(Singapore)"},
    {0x1007, "German(Luxembourg)"},
    {0x1009, "English(Canadian)"},
    {0x100a, "Spanish(Guatemala)"},
    {0x100c, "French(Swiss)"},
    {0x1401, "Arabic(Algeria)"},
    {0x1407, "German(Liechtenstein)"},
    {0x1409, "English(New Zealand)"},
    {0x140a, "Spanish (Costa Rica)"},
    {0x140c, "French(Luxembourg)"},
    {0x1801, "Arabic(Morocco)"},
    {0x1809, "English(Ireland)"},
    {0x180a, "Spanish(Panama)"},
    {0x1c01, "Arabic(Tunisia)"},
    {0x1c09, "English (South Africa)"},
    {0x1c0a, "Spanish (Dominican Republic)"},
    {0x2001, "Arabic(Oman)"},
    {0x2009, "English(Jamaica)"},
    {0x200a, "Spanish(Venezuela)"},
    {0x2401, "Arabic(Yemen)"},
    {0x2409, "English(Caribbean)"},
    {0x240a, "Spanish(Colombia)"},
    {0x2801, "Arabic(Syria)"},
    {0x2809, "English(Belize)"},
    {0x280a, "Spanish(Peru)"},
    {0x2c01, "Arabic(Jordan)"},
    {0x2c09, "English(Trinidad)"},
    {0x2c0a, "Spanish(Argentina)"},
    {0x3001, "Arabic(Lebanon)"},
    {0x300a, "Spanish(Ecuador)"},
    {0x3401, "Arabic(Kuwait)"},
    {0x340a, "Spanish(Chile)"},
    {0x3801, "Arabic (U.A.E.)"},
    {0x380a, "Spanish(Uruguay)"},
    {0x3c01, "Arabic(Bahrain)"},
    {0x3c0a, "Spanish(Paraguay)"},
    {0x4001, "Arabic(Qatar)"},
    {0x400a, "Spanish(Bolivia)"},
    {0x440a, "Spanish (El Salvador)"},
    {0x480a, "Spanish(Honduras)"},
    {0x4c0a, "Spanish(Nicaragua)"},
    {0x500a, "Spanish (Puerto Rico)"},
};

// Locales and their identifiers: the table's own and a few it does not name.
const LocaleRow kLocales[] = {
    {"ar_SA", 0x0401},
    {"bg_BG", 0x0402},
    {"ca_ES", 0x0403},
    {"zh_TW", 0x0404},
    {"cs_CZ", 0x0405},
    {"da_DK", 0x0406},
    {"de_DE", 0x0407},
    {"el_GR", 0x0408},
    {"en_US", 0x0409},
    {"fi_FI", 0x040b},
    {"fr_FR", 0x040c},
    {"he_IL", 0x040d},
    {"hu_HU", 0x040e},
    {"is_IS", 0x040f},
    {"it_IT", 0x0410},
    {"ja_JP", 0x0411},
    {"ko_KR", 0x0412},
    {"nl_NL", 0x0413},
    {"nb_NO", 0x0414},
    {"pl_PL", 0x0415},
    {"pt_BR", 0x0416},
    {"ro_RO", 0x0418},
    {"ru_RU", 0x0419},
    {"hr_HR", 0x041a},
    {"sk_SK", 0x041b},
    {"sq_AL", 0x041c},
    {"sv_SE", 0x041d},
    {"th_TH", 0x041e},
    {"tr_TR", 0x041f},
    {"id_ID", 0x0421},
    {"uk_UA", 0x0422},
    {"be_BY", 0x0423},
    {"sl_SI", 0x0424},
    {"et_EE", 0x0425},
    {"lv_LV", 0x0426},
    {"lt_LT", 0x0427},
    {"fa_IR", 0x0429},
    {"vi_VN", 0x042a},
    {"eu_ES", 0x042d},
    {"af_ZA", 0x0436},
    {"fo_FO", 0x0438},
    {"ar_IQ", 0x0801},
    {"zh_CN", 0x0804},
    {"de_CH", 0x0807},
    {"en_GB", 0x0809},
    {"es_MX", 0x080a},
    {"fr_BE", 0x080c},
    {"it_CH", 0x0810},
    {"nl_BE", 0x0813},
    {"nn_NO", 0x0814},
    {"pt_PT", 0x0816},
    {"sr_RS@latin", 0x081a},
    {"sv_FI", 0x081d},
    {"ar_EG", 0x0c01},
    {"zh_HK", 0x0c04},
    {"de_AT", 0x0c07},
    {"en_AU", 0x0c09},
    {"es_ES", 0x0c0a},
    {"fr_CA", 0x0c0c},
    {"sr_RS", 0x0c1a},
    {"ar_LY", 0x1001},
    {"zh_SG", 0x1004},
    {"de_LU", 0x1007},
    {"en_CA", 0x1009},
    {"es_GT", 0x100a},
    {"fr_CH", 0x100c},
    {"ar_DZ", 0x1401},
    {"de_LI", 0x1407},
    {"en_NZ", 0x1409},
    {"es_CR", 0x140a},
    {"fr_LU", 0x140c},
    {"ar_MA", 0x1801},
    {"en_IE", 0x1809},
    {"es_PA", 0x180a},
    {"ar_TN", 0x1c01},
    {"en_ZA", 0x1c09},
    {"es_DO", 0x1c0a},
    {"ar_OM", 0x2001},
    {"en_JM", 0x2009},
    {"es_VE", 0x200a},
    {"ar_YE", 0x2401},
    {"es_CO", 0x240a},
    {"ar_SY", 0x2801},
    {"en_BZ", 0x2809},
    {"es_PE", 0x280a},
    {"ar_JO", 0x2c01},
    {"en_TT", 0x2c09},
    {"es_AR", 0x2c0a},
    {"ar_LB", 0x3001},
    {"es_EC", 0x300a},
    {"ar_KW", 0x3401},
    {"es_CL", 0x340a},
    {"ar_AE", 0x3801},
    {"es_UY", 0x380a},
    {"ar_BH", 0x3c01},
    {"es_PY", 0x3c0a},
    {"ar_QA", 0x4001},
    {"es_BO", 0x400a},
    {"es_SV", 0x440a},
    {"es_HN", 0x480a},
    {"es_NI", 0x4c0a},
    {"es_PR", 0x500a},
    {"rm_CH", 0x0417},
    {"ga_IE", 0x083c},
    {"mt_MT", 0x043a},
    {"hi_IN", 0x0439},
    {"ka_GE", 0x0437},
    {"mk_MK", 0x042f},
    {"ms_MY", 0x043e},
    {"sw_KE", 0x0441},
    {"cy_GB", 0x0452},
    {"gl_ES", 0x0456},
    {"hy_AM", 0x042b},
    {"az_AZ", 0x042c},
    {"kk_KZ", 0x043f},
    {"bs_BA", 0x141a},
};
// clang-format on

// "it_IT.UTF-8@euro" → "it_IT"; "sr_RS.UTF-8@latin" → "sr_RS@latin".
std::string Normalise(const std::string& locale)
{
    // The modifier is taken off before the codeset. It follows the codeset in the name, so cutting
    // at the dot first would lose "@latin" as well.
    std::string name = locale;
    std::string modifier;
    if (const size_t at = name.find('@'); at != std::string::npos) {
        modifier = name.substr(at);
        name.resize(at);
    }
    if (const size_t dot = name.find('.'); dot != std::string::npos)
        name.resize(dot);
    // "@latin" is the one modifier the locale table uses, to tell the two Serbian scripts apart.
    // Keeping another, such as "@euro", would spoil the exact match.
    if (modifier != "@latin")
        modifier.clear();
    return name + modifier;
}

} // namespace

// Tries the exact locale first, then the language alone. Returns 0 if the table doesn't know the
// language, which LanguageName turns into "Language Neutral".
WORD LangIdFromLocale(const std::string& locale)
{
    const std::string name = Normalise(locale);
    // Normalising comes first, so "C.UTF-8" is caught here too. These locales name no language and
    // count as US English.
    if (name.empty() || name == "C" || name == "POSIX")
        return 0x0409;
    // An exact match must win over the language: de_AT gives 0x0c07, while "de" alone would give
    // 0x0407. The comparison is case-sensitive.
    for (const auto& row : kLocales)
        if (name == row.locale)
            return row.id;
    // The language alone: its main form (sublanguage 1), else its first.
    const std::string language = name.substr(0, name.find_first_of("_@"));
    // 0 can stand for "none found yet" because no row of the locale table has that identifier.
    WORD first = 0;
    for (const auto& row : kLocales) {
        // Takes the part before "_" or "@", so "sr_RS@latin" yields "sr". Comparing whole language
        // codes avoids matches on a mere prefix.
        const std::string rowLanguage(row.locale, std::strcspn(row.locale, "_@"));
        if (rowLanguage != language)
            continue;
        // The shift leaves the sublanguage. For de_BE, which has no row, 0x0407 >> 10 is 1, so the
        // German main form is returned.
        if ((row.id >> 10) == 1)
            return row.id;
        // Makes the row order matter for languages without a sublanguage 1 row. Spanish is one:
        // es_CU gets es_MX, 0x080a, because that is the first Spanish row. Reordering the table
        // would change such results.
        if (!first)
            first = row.id;
    }
    return first;
}

// The variables are tried in POSIX order of precedence. An empty one counts as unset, but the
// first with a value decides even if its language is unknown: the later ones aren't consulted, and
// the result may be 0.
WORD GetSystemDefaultLangID()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(variable); v && *v)
            return LangIdFromLocale(v);
    // With no variable set, the "C" locale applies, which gives 0x0409.
    return LangIdFromLocale("C");
}

// Matches the whole identifier and doesn't fall back to the main language. An identifier without a
// row, such as 0x0417, gives an empty string, so callers must expect one.
std::string LanguageName(WORD langId)
{
    for (const auto& row : kNames)
        if (row.id == langId)
            return row.name;
    return {};
}

// With LANG=de_AT.UTF-8 and the other two variables unset, the locale becomes de_AT, then 0x0c07,
// then "German(Austrian)".
std::string GetLanguage() { return LanguageName(GetSystemDefaultLangID()); }

} // namespace zem::launcher
