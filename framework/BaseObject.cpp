/*
 * Describes, sets and reads one setting at a time by running the subclass's whole Exchange against
 * a temporary CStorageBuf, in write mode to collect values and in read mode to hand one in.
 */
#include "framework/BaseObject.h"

bool CBaseObject::DescribeValue(std::string_view key, std::string& out)
{
    CStorageBuf store(CStorage::kModeWrite);
    Exchange(store);
    store.SetName(GetName());
    out.clear();
    store.GetDescriptionText(key, out);
    return store.HasValue(key);
}

std::string CBaseObject::GetDescription() const
{
    return "There is no help for this object.";
}

bool CBaseObject::SetValueText(std::string_view key, std::string_view text)
{
    CStorageBuf store(CStorage::kModeRead);
    store.SetName(GetName());
    store.PutValueText(key, std::string(text));
    Exchange(store);
    // A key still in the store was not taken by the object.
    return store.GetErrors().empty() && !store.HasValue(key);
}

bool CBaseObject::GetValueText(std::string_view key, std::string& out)
{
    CStorageBuf store(CStorage::kModeWrite);
    Exchange(store);
    store.SetName(GetName());
    out.clear();
    return store.GetValueText(key, out);
}
