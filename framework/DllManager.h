#pragma once
// The loader of the outside module libraries. A set of modules (the module
// set zemx_module_*.so, the codec sets zemx_video_*.so and zemx_sound_*.so)
// is found by file mask in a folder, or listed in an XML node; each library
// is loaded by its full path, asked for its IDllBase through the exported
// "GetDllIfBase", set up, initialised, checked and kept in load order.
// Interfaces are then found by id across the loaded modules.
//
// A failing module never stops the others: it is reported to the progress
// callback with its file name and the reason, its library is freed (after
// Exit when Init had run) and loading goes on.
//
// The genuineness handshake runs only for list entries that carry a key:
// the module answers a random challenge with an MD5 digest of the
// challenge, the key and the installation's handshake secret (the setting
// "module_handshake" of section ZEMC in zure.ini). No list the program
// builds carries a key.
//
// Threads: load, unload and look-ups on the GUI thread at start and exit;
// the interfaces found may then be used from any thread. Not locked.

#include "framework/ComBase.h"
#include "framework/XmlNode.h"
#include "platform/base/Types.h"

#include <string>
#include <vector>

// What each outside module implements.
struct IDllBase : IUnknown {
    virtual BOOL Init() = 0;
    virtual void Exit() = 0;
    // Null when the module does not offer the id; not counted.
    virtual void* GetInterface(const GUID* id) = 0;
    virtual const WCHAR* GetName() = 0;
};
using GetDllIfBaseFn = IDllBase* (*)();
inline constexpr const char* kDllEntryName = "GetDllIfBase";

// Where the loader reports what became of each module: code 25, the
// message (a narrow text), the manager's name and the caller's value. The
// texts live only for the call.
inline constexpr IID IID_IDllLoadSink = GuidLiteral("0b1f6a52-7d0e-4c3e-9a51-2f6e8c4d7a13");
struct IDllLoadSink : IUnknown {
    virtual LONG OnProgress(LONG code, const char* text, const char* name, LONG value) = 0;
};

// Optional set-up interfaces of a module, reached by QueryInterface.
inline constexpr IID IID_IDllSetCallback = GuidLiteral("33d919b5-4106-4798-bfd3-5f1ff7d7ea3a");
struct IDllSetCallback : IUnknown {
    virtual void SetCallback(IDllLoadSink* callback) = 0;
};
inline constexpr IID IID_IDllSetValue = GuidLiteral("151d1562-57e9-4b69-acce-ec1883bad2ab");
struct IDllSetValue : IUnknown {
    virtual void SetValue(LONG value) = 0;
};
// Reached by GetInterface: the module's type and version.
inline constexpr IID IID_IDllVersion = GuidLiteral("268d6d21-ffea-40b1-b4a5-69d98611cc63");
struct IDllVersion : IUnknown {
    virtual LONG GetType() = 0;
    virtual DWORD GetVersion() = 0;
};
// Reached by GetInterface: the genuineness handshake.
inline constexpr IID IID_IDllHandshake = GuidLiteral("bbf6359b-192f-4644-b9cb-9542f109d044");
struct IDllHandshake : IUnknown {
    // challenge: kHandshakeChallengeSize bytes, the last one zero.
    virtual void Answer(const BYTE* challenge, BYTE answer[16]) = 0;
};
inline constexpr size_t kHandshakeChallengeSize = 32;

// The digest a genuine module answers: MD5 over the challenge's 31 bytes,
// the key text and the installation's secret.
void ComputeHandshakeAnswer(const BYTE* challenge, const std::string& key, const std::string& secret,
                            BYTE answer[16]);

// One entry of a module list.
struct DllListEntry {
    std::string fileName; // at most 127 bytes
    std::string key;      // handshake key; empty: no handshake
};

struct IDllManager : IUnknown {
    virtual int GetCount() = 0;
    virtual const char* GetModuleName(int index) = 0;
    virtual const char* GetModuleFile(int index) = 0;
    virtual IDllBase* GetModule(int index) = 0;
    virtual void* FindInterface(const GUID* id) = 0;
    virtual void LoadFromXml(const char* folder, IXmlNode* list, LONG type, DWORD minVersion,
                             IDllLoadSink* callback, LONG value) = 0;
    virtual void LoadList(const char* folder, const DllListEntry* entries, int count, LONG type, DWORD minVersion,
                          IDllLoadSink* callback, LONG value) = 0;
    virtual void LoadByMask(const char* folder, const char* mask, LONG type, DWORD minVersion,
                            IDllLoadSink* callback, LONG value) = 0;
};

struct IDllManagerEx : IDllManager {
    virtual const char* GetFolder() = 0;
    virtual void UnloadAll() = 0;
    virtual BOOL IsLoaded() = 0;
    virtual int GetModules(IDllBase** out, int capacity) = 0;
};

class CDllManager : public TComImpl<IDllManagerEx> {
public:
    // Longest full path of a module library, terminating zero excluded.
    static constexpr size_t kMaxPath = 259;
    static constexpr size_t kMaxListName = 127;
    static constexpr LONG kProgressCode = 25;

    CDllManager();
    // UnloadAll must have run: the destructor frees only its own memory.
    ~CDllManager() override;

    int GetCount() override { return static_cast<int>(m_records.size()); }
    const char* GetModuleName(int index) override;
    const char* GetModuleFile(int index) override;
    IDllBase* GetModule(int index) override;
    void* FindInterface(const GUID* id) override;
    void LoadFromXml(const char* folder, IXmlNode* list, LONG type, DWORD minVersion, IDllLoadSink* callback,
                     LONG value) override;
    void LoadList(const char* folder, const DllListEntry* entries, int count, LONG type, DWORD minVersion,
                  IDllLoadSink* callback, LONG value) override;
    void LoadByMask(const char* folder, const char* mask, LONG type, DWORD minVersion, IDllLoadSink* callback,
                    LONG value) override;
    const char* GetFolder() override { return m_folder.c_str(); }
    void UnloadAll() override;
    BOOL IsLoaded() override { return m_loaded; }
    int GetModules(IDllBase** out, int capacity) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // The name handed to the progress callback.
    void SetName(const std::string& name) { m_name = name; }
    // The handshake secret; by default read from zure.ini.
    void SetHandshakeSecret(const std::string& secret) { m_secret = secret; }
    // The program's "libs" folder with a trailing separator.
    static std::string DefaultModuleFolder();

private:
    struct Record {
        IDllBase* module;
        std::string file;
        std::string name;
        HMODULE library;
    };
    // The reason a module failed, or empty when it loaded.
    std::string LoadOne(const std::string& path, const DllListEntry& entry, LONG type, DWORD minVersion,
                        IDllLoadSink* callback, LONG value);
    bool Handshake(IDllBase* module, const std::string& key);
    void Report(IDllLoadSink* callback, const std::string& text);

    BOOL m_loaded = FALSE;
    std::string m_name;
    std::string m_folder;
    std::string m_secret;
    std::vector<Record> m_records;
};

// The handshake secret configured for this installation; empty when none.
std::string ReadModuleHandshakeSecret();
