#include "platform/base/CodePage.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/WString.h"
#include "platform/msg/Message.h"

#include <map>
#include <mutex>

namespace {

// Names compare without regard to case; folding covers ASCII and the
// Latin-1 letters, which is what window-message names are written in.
std::u16string Fold(std::u16string_view name)
{
    std::u16string key(name);
    for (auto& c : key)
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = static_cast<char16_t>(c + 0x20);
    return key;
}

class MessageNames {
public:
    UINT Register(std::u16string_view name)
    {
        if (name.empty())
            return 0;
        std::lock_guard lock(m_lock);
        auto [it, added] = m_numbers.try_emplace(Fold(name), m_next);
        if (!added)
            return it->second;
        if (m_next > kLastRegisteredMessage) {
            m_numbers.erase(it);
            return 0;
        }
        return m_next++;
    }

private:
    std::mutex m_lock;
    std::map<std::u16string, UINT> m_numbers; // guarded by m_lock
    UINT m_next = kFirstRegisteredMessage;     // guarded by m_lock
};

MessageNames& Names()
{
    static NoDestructor<MessageNames> names;
    return *names;
}

} // namespace

UINT RegisterWindowMessage(const char* name) { return name ? Names().Register(AnsiToWide(name)) : 0; }

UINT RegisterWindowMessageW(const WCHAR* name)
{
    return name ? Names().Register(std::u16string_view(name, WStrLen(name))) : 0;
}
