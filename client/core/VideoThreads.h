#pragma once
// What the core node needs of the video path: worker threads that each drain
// one bounded frame queue and decode into the cameras' picture buffers. The
// core starts them in its Init, binds every camera to one of them and stops
// them in its Uninit; the video path installs the factory that makes them.
//
// The factory and the threads' Start and Stop are called on the GUI thread.

#include "platform/base/Types.h"

#include <functional>
#include <memory>

struct IFrameQueueEx;

class IVideoThread {
public:
    virtual ~IVideoThread() = default;
    // Starts the thread with default parameters.
    virtual BOOL Start() = 0;
    // Ends the thread and waits for it; the core drops the object afterwards.
    virtual void Stop() = 0;
    // The queue the cameras bound to this thread push their frames into.
    virtual IFrameQueueEx* GetQueue() = 0;
};

using VideoThreadFactory = std::function<std::unique_ptr<IVideoThread>()>;

// Replaces the factory (null: the core starts no video threads).
void SetVideoThreadFactory(VideoThreadFactory factory);
// A thread from the installed factory, or null.
std::unique_ptr<IVideoThread> CreateVideoThread();
