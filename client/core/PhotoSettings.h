#pragma once
// Where photos go and how they are printed: folder, printer, orientation and
// scale. A self-describing settings object ("photo" below the settings root)
// that follows the settings sets.
//
// Every accessor and the exchange take the settings' recursive lock.

#include "framework/BaseObject.h"
#include "platform/sync/CriticalSection.h"

#include <string>

class CPhotoSettings : public CBaseObject {
public:
    // The folder starts as "zureSnapshots" in the user's pictures folder.
    CPhotoSettings();

    std::string GetName() const override { return "photo"; }
    std::string GetDescription() const override { return "Photo settings."; }
    void Exchange(CStorage& store) override;

    // Through the registry below the current settings root.
    void Load();
    void Save();

    std::string GetFolder();
    std::string GetPrinter();
    int GetOrientation();
    int GetScale();
    void SetFolder(const std::string& folder);
    void SetPrinter(const std::string& printer);
    // Clamped to 0..1.
    void SetOrientation(int value);
    // Clamped to 1..10.
    void SetScale(int value);

private:
    CCriticalSection m_lock;
    // Guarded by m_lock:
    std::string m_folder;
    std::string m_printer;
    int m_orientation = 0;
    int m_scale = 8;
};
