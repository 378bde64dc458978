/*
 * Makes the module objects for one archive, releases them in a fixed order, and moves the index
 * folder path between the settings store and its callers. The archive type given at construction
 * picks the settings root on every read and write. OpenAt fills the shared configuration through
 * the info object and gives false without one.
 */
#include "archive/core/ArchiveWorkspace.h"

#include "framework/RegStorage.h"

namespace {

constexpr const char* kArchivesKey = "archives";
constexpr const char* kPathValue = "path";

// The -1 for other types makes both path methods return before they touch the store.
int RootModeOf(int archiveType)
{
    switch (archiveType) {
    case kArchiveTypeServer: return 0;
    case kArchiveTypeClient: return 1;
    default: return -1;
    }
}

} // namespace

CArchiveWorkspace::CArchiveWorkspace(IArchiveFactory* factory, IUnknown* frameAllocator, int archiveType,
                                     CArchiveSettings settings)
    : m_archiveType(archiveType), m_settings(std::move(settings))
{
    m_info = CreateArchiveObject<IArchiveInfo>(factory, frameAllocator, kArchiveKindInfo, IID_IArchiveInfo);
    m_builder = CreateArchiveObject<IArchiveBuilder>(factory, frameAllocator, kArchiveKindBuilder, IID_IArchiveBuilder);
    m_repair = CreateArchiveObject<IArchiveRepair>(factory, frameAllocator, kArchiveKindRepair, IID_IArchiveRepair);
}

CArchiveWorkspace::~CArchiveWorkspace()
{
    // The info object goes last. This matches the reverse of the member declarations, so a new
    // member needs its place in both.
    m_builder.Reset();
    m_repair.Reset();
    m_info.Reset();
}

std::string CArchiveWorkspace::GetArchivesPath() const
{
    const int mode = RootModeOf(m_archiveType);
    if (mode < 0)
        return {};
    CRegStorage store("");
    store.OpenRoot(mode);
    std::string path;
    if (!store.OpenKey(kArchivesKey) || !store.ReadString(kPathValue, path))
        return {};
    return path;
}

void CArchiveWorkspace::SetArchivesPath(const std::string& path) const
{
    const int mode = RootModeOf(m_archiveType);
    if (mode < 0)
        return;
    CRegStorage store("");
    store.OpenRoot(mode);
    if (store.OpenKey(kArchivesKey))
        store.WriteString(kPathValue, path);
}

bool CArchiveWorkspace::OpenAt(const std::string& path)
{
    if (!m_info)
        return false;
    m_info->Open(path.c_str());
    IArchiveLocationList* list = m_info->GetLocations();
    // The location list alone decides whether an archive was found at the path.
    if (!list || list->GetCount() < 1)
        return false;
    return m_config.Load(list, m_info->GetRetentionDays(), m_info->GetPreallocate());
}
