#pragma once
// What a camera needs of the media archive to record its decoded frames on
// this machine: the archive object that the first outside module created at
// load (CModuleManager::GetArchive) answers ILocalRecordArchive; it hands out
// a recording channel per local-recording index, and the channel's writer
// takes one frame at a time.
//
// Threads: the cameras call these on their video threads; an archive must
// accept calls for different channels at once.

#include "framework/ComBase.h"
#include "framework/interfaces/FrameInterface.h"

struct ILocalRecordWriter {
    // 0 when the archive refused the frame (the camera then restarts its
    // recording at the next key frame).
    virtual BOOL WriteFrame(IFrame* frame) = 0;

protected:
    ~ILocalRecordWriter() = default;
};

struct ILocalRecordChannel {
    virtual ILocalRecordWriter* GetWriter() = 0;

protected:
    ~ILocalRecordChannel() = default;
};

struct ILocalRecordArchive : IUnknown {
    // Null when the archive has no channel for the index.
    virtual ILocalRecordChannel* GetRecordingChannel(int index) = 0;

protected:
    virtual ~ILocalRecordArchive() = default;
};

inline constexpr IID IID_ILocalRecordArchive = GuidLiteral("77289032-4c58-4431-a48a-3be79d0d5ad9");
