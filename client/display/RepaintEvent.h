#pragma once
// The event a display surface's repaint request posts to its window.
//
// At most one is pending per window: the surface asks again only after the
// window has taken the dirty area. The events are therefore kept in a small
// fixed store and handed out again instead of being allocated for every
// request. Qt deletes a posted event once it is delivered (or when its
// receiver goes), and this class's delete puts the block back. Beyond the
// store (more windows with a request pending than it holds) the heap is used.
//
// Threads: made on a video thread (under the surface's lock), deleted on the
// GUI thread; the store is lock-free.

#include <QEvent>

#include <cstddef>

class CRepaintEvent final : public QEvent {
public:
    explicit CRepaintEvent(QEvent::Type type) : QEvent(type) {}

    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    // How many events of the store are out (tests).
    static int BlocksInUse();
};
