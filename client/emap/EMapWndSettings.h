#pragma once
// The e-map's window settings of one settings set, stored as DWORD values
// under "<set %04d>\emap" below the client's settings root.
//
// GUI thread only.

#include "platform/base/Types.h"
#include "platform/ui/GdiTypes.h"

namespace EMAP {

class CEMapWndSettings {
public:
    // The values a set gets when its key or a value is missing.
    static constexpr int kDefaultSplit = 25;
    static constexpr int kDefaultLayout = -1;
    // Before any set is loaded the view is embedded in this layout.
    static constexpr int kInitialLayout = 9;

    // Every value missing from the registry takes its default.
    void Load(int set);
    void Save(int set) const;

    int GetSplit() const { return m_nSplit; }
    void SetSplit(int split) { m_nSplit = split; }
    // -1: the view is a free-standing window.
    int GetLayout() const { return m_nLayout; }
    void SetLayout(int layout) { m_nLayout = layout; }
    void GetRect(RECT& out) const { out = {m_nLeft, m_nTop, m_nRight, m_nBottom}; }
    void SetRect(const RECT& rect);
    int GetState() const { return m_nState; }
    void SetState(int state) { m_nState = state; }
    BOOL GetVisible() const { return m_bVisible; }
    void SetVisible(BOOL visible) { m_bVisible = visible ? TRUE : FALSE; }
    // 1: the map is built from the servers' e-maps; 0: the editor saves it.
    BOOL GetAutomap() const { return m_bAutomap; }
    void SetAutomap(BOOL automap) { m_bAutomap = automap ? TRUE : FALSE; }

private:
    int m_nSplit = kDefaultSplit;
    int m_nLayout = kInitialLayout;
    int m_nLeft = 100;
    int m_nTop = 100;
    int m_nRight = 500;
    int m_nBottom = 500;
    int m_nState = 1;
    BOOL m_bVisible = FALSE;
    BOOL m_bAutomap = TRUE;
};

} // namespace EMAP
