/*
 * Loads and saves the e-map window's settings of one set. Load and Save open the same key, built
 * by SetKey from the set number, and use the same value names, so a name has to change in both. In
 * between, the values live in the members, and changes reach the store only through Save.
 */
#include "client/emap/EMapWndSettings.h"

#include "framework/RegStorage.h"

#include <cstdio>
#include <string>

namespace EMAP {
namespace {

// Set 1 gives "0001\emap". Numbers above 9999 just get longer and still fit into the 32 bytes.
std::string SetKey(int set)
{
    char key[32];
    std::snprintf(key, sizeof key, "%04d\\emap", set);
    return key;
}

// Returns the fallback itself on failure, so whatever a failed read leaves in value does not get
// through.
int ReadValue(CRegStorage& store, const char* name, int fallback)
{
    int value = fallback;
    return store.ReadInt(name, &value) ? value : fallback;
}

} // namespace

void CEMapWndSettings::SetRect(const RECT& rect)
{
    m_nLeft = rect.left;
    m_nTop = rect.top;
    m_nRight = rect.right;
    m_nBottom = rect.bottom;
}

void CEMapWndSettings::Load(int set)
{
    CRegStorage store(SetKey(set));
    m_nSplit = ReadValue(store, "split", kDefaultSplit);
    m_nLayout = ReadValue(store, "layout", kDefaultLayout);
    // The fallbacks from here on repeat the member initialisers in the header; change both
    // together.
    m_nLeft = ReadValue(store, "pos_left", 100);
    m_nTop = ReadValue(store, "pos_top", 100);
    m_nRight = ReadValue(store, "pos_right", 500);
    m_nBottom = ReadValue(store, "pos_bottom", 500);
    m_nState = ReadValue(store, "state", 1);
    BOOL flag = FALSE;
    m_bVisible = store.ReadBool("visible", &flag) ? flag : FALSE;
    flag = TRUE;
    m_bAutomap = store.ReadBool("automap", &flag) ? flag : TRUE;
}

void CEMapWndSettings::Save(int set) const
{
    CRegStorage store(SetKey(set));
    store.WriteInt("split", m_nSplit);
    store.WriteInt("layout", m_nLayout);
    store.WriteInt("pos_left", m_nLeft);
    store.WriteInt("pos_top", m_nTop);
    store.WriteInt("pos_right", m_nRight);
    store.WriteInt("pos_bottom", m_nBottom);
    store.WriteInt("state", m_nState);
    store.WriteBool("visible", m_bVisible);
    store.WriteBool("automap", m_bAutomap);
}

} // namespace EMAP
