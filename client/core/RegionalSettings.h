#pragma once
// The operator's choices of language, date format and time format for the
// client's texts, over the regional values shared by the installation
// (framework/RegionalSettings.h). The settings dialog changes them through
// the setters; the main window subscribes to the two notifiers and applies
// the new language or formats.
//
// Any thread: every operation takes the object's lock, and the notifiers
// fire inside it. Load stores the values without firing.

#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

class CRegionalSettings {
public:
    CRegionalSettings() = default;
    virtual ~CRegionalSettings() = default;
    CRegionalSettings(const CRegionalSettings&) = delete;
    CRegionalSettings& operator=(const CRegionalSettings&) = delete;

    int GetLanguage();
    int GetDate();
    int GetTime();
    // Each fires its notifier only when the value changed.
    void SetLanguage(int value);
    void SetDate(int value);
    void SetTime(int value);
    // The regional values in the order language, time, date.
    void Load();
    void Save();

    // Fired when the date or the time format changed.
    CNotify& GetFormatNotify() { return m_formatNotify; }
    // Fired when the language changed.
    CNotify& GetLanguageNotify() { return m_languageNotify; }

private:
    void Set(int& field, int value, CNotify& notify);

    CCriticalSection m_lock;
    // Guarded by m_lock:
    int m_language = 0;
    int m_date = 0;
    int m_time = 0;
    CNotify m_formatNotify;
    CNotify m_languageNotify;
};
