#pragma once
// The views of one camera: one entry per place that shows it (a cell of a
// screen layout, a window on a further monitor). From the entries' sizes and
// flags the model derives whether the camera is wanted at all, the largest
// picture needed and which of the camera's three stream modes to ask for:
// 0 when a view wants the first stream, 2 when every view is small (at most
// half the screen less 200 x 150 pixels), else 1.
//
// Every operation but the notifier getters takes the model's recursive lock;
// notifiers fire inside it. Display cells on the GUI thread and video windows
// call it; the camera node reads it on the GUI thread.

#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

#include <list>

// The primary screen's size, which the program sets at start from its
// monitors; views made afterwards judge their sizes against it.
void SetPrimaryScreenSize(int width, int height);
void GetPrimaryScreenSize(int& width, int& height);

class CCameraStateView {
public:
    // Names one entry; 0 names none.
    using Handle = UINT64;

    CCameraStateView();
    CCameraStateView(int screenWidth, int screenHeight);
    virtual ~CCameraStateView() = default;
    CCameraStateView(const CCameraStateView&) = delete;
    CCameraStateView& operator=(const CCameraStateView&) = delete;

    CNotify& GetStreamModeNotify() { return m_streamModeNotify; }
    CNotify& GetFirstStreamNotify() { return m_firstStreamNotify; }
    CNotify& GetSizeNotify() { return m_sizeNotify; }
    CNotify& GetActiveNotify() { return m_activeNotify; }
    CNotify& GetAnyChangeNotify() { return m_anyChangeNotify; }

    Handle AddView(BOOL active, int width, int height);
    // 0 when no entry has that handle.
    BOOL RemoveView(Handle handle);
    BOOL SetViewActive(Handle handle, BOOL active);
    BOOL SetViewFirstStream(Handle handle, BOOL flag);
    BOOL SetViewSize(Handle handle, int width, int height);
    // Active with a largest size of at least 1 x 1.
    BOOL IsWanted();
    void GetSize(int& width, int& height);
    BOOL GetFirstStreamFlag();
    BOOL IsActive();
    int GetStreamMode();
    int GetViewCount();

private:
    struct VIEW_ITEM {
        Handle handle;
        int width;
        int height;
        BOOL firstStream;
        BOOL active;
    };

    // Lock held.
    VIEW_ITEM* Find(Handle handle);
    void Recalculate();
    void Apply(int width, int height, BOOL firstStream, BOOL active);

    CCriticalSection m_lock;
    // Guarded by m_lock:
    int m_width = 0;
    int m_height = 0;
    BOOL m_bActive = FALSE;
    BOOL m_bFirstStream = FALSE;
    std::list<VIEW_ITEM> m_entries;
    Handle m_nextHandle = 1;
    int m_streamMode = 2;
    int m_screenWidth;
    int m_screenHeight;

    CNotify m_firstStreamNotify;
    CNotify m_sizeNotify;
    CNotify m_activeNotify;
    CNotify m_anyChangeNotify;
    CNotify m_streamModeNotify;
};
