/*
 * Keeps the photo options in memory and moves them to or from the registry through one Exchange,
 * whose direction comes from the mode of the store that Load or Save opens. Names and limits are
 * therefore written once for both directions. Setters change memory only; Save has to be called to
 * persist them.
 */
#include "client/core/PhotoSettings.h"

#include "client/display/Photo.h"
#include "framework/StorageReg.h"

#include <algorithm>

CPhotoSettings::CPhotoSettings() : m_folder(DefaultPhotoFolder()) {}

void CPhotoSettings::Exchange(CStorage& store)
{
    CAutoLock lock(m_lock);
    store.SetName("photo");
    // The folder's lower bound is 1 where the printer's is 0, because an empty printer name is a
    // valid choice meaning no default printer.
    store.ExchangeString("folder", m_folder, 1, 255, "Folder for image files.");
    store.ExchangeString("printer", m_printer, 0, 255,
                         "Printer name or empty string when there is no default printer.");
    store.ExchangeInt("orientation", m_orientation, 0, 1, "Paper orientation: portrait - 0, landscape - 1.");
    // The range matches the clamp in SetScale, so both ways in share one rule; keep the two in
    // step.
    store.ExchangeInt("scale", m_scale, 1, 10, "Print in scale from 1 ( 10% ) to 10 ( 100 % ).");
}

void CPhotoSettings::Load()
{
    CStorageReg store(CStorage::kModeRead);
    Exchange(store);
}

void CPhotoSettings::Save()
{
    CStorageReg store(CStorage::kModeWrite);
    Exchange(store);
}

std::string CPhotoSettings::GetFolder()
{
    CAutoLock lock(m_lock);
    return m_folder;
}

std::string CPhotoSettings::GetPrinter()
{
    CAutoLock lock(m_lock);
    return m_printer;
}

int CPhotoSettings::GetOrientation()
{
    CAutoLock lock(m_lock);
    return m_orientation;
}

int CPhotoSettings::GetScale()
{
    CAutoLock lock(m_lock);
    return m_scale;
}

void CPhotoSettings::SetFolder(const std::string& folder)
{
    CAutoLock lock(m_lock);
    m_folder = folder;
}

void CPhotoSettings::SetPrinter(const std::string& printer)
{
    CAutoLock lock(m_lock);
    m_printer = printer;
}

void CPhotoSettings::SetOrientation(int value)
{
    CAutoLock lock(m_lock);
    m_orientation = std::clamp(value, 0, 1);
}

void CPhotoSettings::SetScale(int value)
{
    CAutoLock lock(m_lock);
    // Each step is 10%: 0 becomes 1 (10%), 25 becomes 10 (100%), and the initial 8 means 80%.
    m_scale = std::clamp(value, 1, 10);
}
