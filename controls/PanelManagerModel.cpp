/*
 * Keeps one status text and one bounded message queue behind a single lock and posts a notice when
 * either changes. Readers get copies, so no reference escapes the lock. Count, title, text and
 * seconds are separate locked calls, so the queue may change between them; that change posts its
 * own notice, which makes the reader start again.
 */
#include "controls/PanelManagerModel.h"

namespace {

std::string TextOf(const char* text)
{
    return text ? std::string(text) : std::string();
}

}  // namespace

void CPanelManagerModel::SetStatus(const char* text)
{
    CAutoLock lock(m_lock);
    m_status = TextOf(text);
    m_statusNotify.Notify();
}

void CPanelManagerModel::AddMessage(const char* title, const char* text, UINT displaySeconds)
{
    {
        CAutoLock lock(m_lock);
        m_messages.push_back(UPOPUP_MESSAGE{TextOf(title), TextOf(text), displaySeconds});
        // An eleventh message brings the size to 11 and one pop returns it to 10. The dropped one
        // may be the message on show; the notice then moves the pop-up on to the next.
        while (m_messages.size() > static_cast<size_t>(kMaxMessages))
            m_messages.pop_front();
    }
    // Outside the lock: a notice is only a post, and the reader takes the
    // lock again when it comes.
    m_messagesNotify.Notify();
}

std::string CPanelManagerModel::GetStatus() const
{
    CAutoLock lock(m_lock);
    return m_status;
}

int CPanelManagerModel::GetCount() const
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_messages.size());
}

std::string CPanelManagerModel::GetFirstTitle() const
{
    CAutoLock lock(m_lock);
    return m_messages.empty() ? std::string() : m_messages.front().title;
}

std::string CPanelManagerModel::GetFirstText() const
{
    CAutoLock lock(m_lock);
    return m_messages.empty() ? std::string() : m_messages.front().text;
}

UINT CPanelManagerModel::GetFirstDisplaySeconds() const
{
    CAutoLock lock(m_lock);
    return m_messages.empty() ? 0 : m_messages.front().displaySeconds;
}

BOOL CPanelManagerModel::RemoveFirst()
{
    CAutoLock lock(m_lock);
    if (m_messages.empty())
        return FALSE;
    m_messages.pop_front();
    m_messagesNotify.Notify();
    return TRUE;
}

BOOL CPanelManagerModel::Clear()
{
    CAutoLock lock(m_lock);
    if (m_messages.empty())
        return FALSE;
    m_messages.clear();
    m_messagesNotify.Notify();
    return TRUE;
}
