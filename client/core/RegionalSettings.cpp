/*
 * Three integers sit behind one lock, and their setters all go through Set, which stores and
 * notifies only on a difference. Load and Save move the three as a group.
 */
#include "client/core/RegionalSettings.h"

#include "framework/RegionalSettings.h"

int CRegionalSettings::GetLanguage()
{
    CAutoLock lock(m_lock);
    return m_language;
}

int CRegionalSettings::GetDate()
{
    CAutoLock lock(m_lock);
    return m_date;
}

int CRegionalSettings::GetTime()
{
    CAutoLock lock(m_lock);
    return m_time;
}

// The reference to the field is formed before the lock is taken, but its value is read and written
// only under it.
void CRegionalSettings::Set(int& field, int value, CNotify& notify)
{
    CAutoLock lock(m_lock);
    if (field == value)
        return;
    field = value;
    notify.Notify();
}

void CRegionalSettings::SetLanguage(int value) { Set(m_language, value, m_languageNotify); }
void CRegionalSettings::SetDate(int value) { Set(m_date, value, m_formatNotify); }
void CRegionalSettings::SetTime(int value) { Set(m_time, value, m_formatNotify); }

void CRegionalSettings::Load()
{
    // Held across all three calls, so no setter can slip in between them.
    CAutoLock lock(m_lock);
    LoadRegionalLanguage(m_language);
    LoadRegionalTime(m_time);
    LoadRegionalDate(m_date);
}

void CRegionalSettings::Save()
{
    CAutoLock lock(m_lock);
    SaveRegionalLanguage(m_language);
    SaveRegionalTime(m_time);
    SaveRegionalDate(m_date);
}
