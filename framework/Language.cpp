/*
 * Selects the interface language by its index in a fixed table and supplies translations in two
 * separate ways: a resource library per module and language, and pairs of texts read from XML
 * files. LoadLanguage works on the current index, so SetLanguageIndex has to come first. The index
 * is atomic and the XML maps have a lock, but the library pointer has neither and relies on being
 * used from one thread.
 */
#include "framework/Language.h"

#include "framework/FileHandle.h"
#include "framework/XmlNode.h"
#include "framework/XmlStorage.h"
#include "framework/ZureIni.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace {

struct Language {
    const char* code;
    const char* name;
};

// The position in this table is the language index, so inserting or reordering entries changes the
// meaning of any index kept elsewhere. If kLanguageCount exceeded the entries, the rest would hold
// null pointers, from which no std::string may be built.
constexpr Language kLanguages[kLanguageCount] = {
    {"en", "ENGLISH"},   {"de", "DEUTSCH"},   {"es", "ESPANOL"},          {"pl", "POLSKI"},
    {"fr", "FRANCAIS"},  {"hu", "MAGYAR"},    {"et", "EESTIS"},           {"fi", "FINNISH"},
    {"he", "HEBREW"},    {"ru", "PUCCKUU"},   {"sl", "SLOVENIAN"},        {"it", "ITALIANO"},
    {"pt-BR", "PORTUGUES (BR) "}, {"cs", "CESKY"}, {"sk", "SLOVENSKY"},   {"lv", "LATVIAN"},
    {"el", "GREEK"},     {"ja", "JAPANESE"},  {"zh", "CHINESE"},          {"da", "DANISH"},
    {"sv", "SWEDISH"},
};

std::atomic<int> g_languageIndex{0};

// The library in use; replaced on the GUI thread only.
ResourceModulePtr& LoadedLibrary()
{
    // Built on first use, so it is ready even for code that runs during static initialization; the
    // statics below work the same way.
    static ResourceModulePtr library;
    return library;
}

// The XML maps: only ever added to. Guarded by XmlMapsLock().
std::mutex& XmlMapsLock()
{
    static std::mutex lock;
    return lock;
}
std::map<std::u16string, std::u16string>& WideMap()
{
    static std::map<std::u16string, std::u16string> map;
    return map;
}
std::map<std::string, std::string>& NarrowMap()
{
    static std::map<std::string, std::string> map;
    return map;
}

std::string LangFolder()
{
    std::string folder;
    GetProgramFolder(folder);
    return folder + "/lang/";
}

} // namespace

std::string GetLanguageCode(int index)
{
    return index >= 0 && index < kLanguageCount ? kLanguages[index].code : "???";
}

std::string GetLanguageName(int index)
{
    return index >= 0 && index < kLanguageCount ? kLanguages[index].name : "???";
}

int FindLanguageIndex(const std::string& code)
{
    for (int i = 0; i < kLanguageCount; ++i) {
        // The match is exact, case included: "pt-BR" is found, "pt-br" gives -1.
        if (code == kLanguages[i].code)
            return i;
    }
    return -1;
}

int GetLanguageIndex()
{
    return g_languageIndex.load();
}

void SetLanguageIndex(int index)
{
    // Clamping keeps the stored index valid for the table: -1 from FindLanguageIndex becomes 0,
    // which is "en".
    g_languageIndex.store(std::clamp(index, 0, kLanguageCount - 1));
}

std::string LanguageModulePath(const std::string& module, int index)
{
    // For module "client" and index 3 this is "client_lang_pl.so" in the lang folder.
    return LangFolder() + module + "_lang_" + GetLanguageCode(index) + ".so";
}

bool LanguageModuleExists(const std::string& module, int index)
{
    return PathExists(LanguageModulePath(module, index).c_str());
}

std::string GetFileVersionText(const CResourceModule* module)
{
    return module ? module->FileVersion() : std::string();
}

bool LoadLanguage(const std::string& module, bool loadXml)
{
    const int index = GetLanguageIndex();
    // The XML result is not looked at: the return value of LoadLanguage speaks for the library
    // alone.
    if (loadXml)
        LoadLanguageXml(index);
    std::shared_ptr<const CResourceModule> library;
    if (GetLanguageCode(index) != "???" && LanguageModuleExists(module, index)) {
        library = CResourceModule::Load(LanguageModulePath(module, index));
        // The version texts must be identical, else the library is dropped. Without program
        // resources own is empty, and only a library with an empty version text is kept.
        const std::string own = GetFileVersionText(GetProgramResources().get());
        if (library && GetFileVersionText(library.get()) != own)
            library.reset();
    }
    // The new module becomes current before the old library is let go, so
    // no reader ever sees a module whose library is already unloaded.
    SetResourceModule(library);
    // After a failure this stores null, so GetLanguageModule does not go on returning the previous
    // language's library.
    LoadedLibrary() = library;
    return library != nullptr;
}

ResourceModulePtr GetLanguageModule()
{
    return LoadedLibrary();
}

bool LoadLanguageXml(int index)
{
    const std::string folder = LangFolder();
    const std::u16string englishPath = Utf8ToWide(folder + "lang_en.xml");
    const std::u16string translatedPath = Utf8ToWide(folder + "lang_" + GetLanguageCode(index) + ".xml");
    CXmlNode english;
    CXmlNode translated;
    CXmlStorage storage;
    // Both files are read and checked before the lock is taken, so a failure leaves the maps as
    // they were and lookups do not wait for file access.
    if (!storage.LoadFile(englishPath.c_str(), &english) || !storage.LoadFile(translatedPath.c_str(), &translated))
        return false;
    const int count = english.GetChildCount();
    // Texts are paired by position, child i with child i, so the files must have equally many
    // children in the same order.
    if (count != translated.GetChildCount())
        return false;
    std::lock_guard<std::mutex> guard(XmlMapsLock());
    for (int i = 0; i < count; ++i) {
        const WCHAR* from = english.GetChild(i)->GetValue();
        const WCHAR* to = translated.GetChild(i)->GetValue();
        // An empty translation is not stored, so a lookup never succeeds with an empty text.
        if (!from || !to || !*to)
            continue;
        WideMap()[from] = to;
        // Converted once here, so narrow lookups need no conversion; their key has to be in the
        // encoding WideToAnsi produces.
        NarrowMap()[WideToAnsi(from)] = WideToAnsi(to);
    }
    return true;
}

bool FindXmlTranslation(const std::string& english, std::string& out)
{
    std::lock_guard<std::mutex> guard(XmlMapsLock());
    const auto it = NarrowMap().find(english);
    if (it == NarrowMap().end())
        return false;
    // Copied while the lock is held, so the caller's text does not depend on later changes to the
    // map. When nothing is found, out stays untouched.
    out = it->second;
    return true;
}

bool FindXmlTranslationW(const std::u16string& english, std::u16string& out)
{
    std::lock_guard<std::mutex> guard(XmlMapsLock());
    const auto it = WideMap().find(english);
    if (it == WideMap().end())
        return false;
    out = it->second;
    return true;
}
