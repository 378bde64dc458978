#pragma once
// Holds back delta frames until an independent frame has been seen: a
// decoder cannot show a delta frame without the pictures before it, so after
// a start, a drop or a change of format the stream resumes at a key type.
//
// With the format check on (the sequencer's own filter), a change of codec
// or picture size also makes the filter wait for the next key type.
//
// Not thread-safe: the owner serialises calls (the camera's receiving thread,
// or the sequencer's lock).

#include "client/media/Frame.h"

class CKeyFrameFilter {
public:
    explicit CKeyFrameFilter(bool checkFormat = false) : m_bCheckFormat(checkFormat) {}

    // The frame with a reference added when it may pass, else null (also for
    // a null frame).
    IFrame* Filter(IFrame* frame);

    // Makes the filter wait for the next key type.
    void ClearPass() { m_bPass = false; }
    bool GetPass() const { return m_bPass; }
    void SetCheckFormat(bool on) { m_bCheckFormat = on; }

private:
    bool m_bCheckFormat;
    LONG m_width = 0;
    LONG m_height = 0;
    LONG m_codec = 0;
    bool m_bPass = false;
};
