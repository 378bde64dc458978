#include "client/media/KeyFrameFilter.h"

IFrame* CKeyFrameFilter::Filter(IFrame* frame)
{
    if (!frame)
        return nullptr;
    IFrameMeta* meta = frame->GetMeta();
    const LONG codec = meta->GetCodec();
    const LONG width = meta->GetWidth();
    const LONG height = meta->GetHeight();
    const LONG type = meta->GetType();
    if (m_bCheckFormat && (codec != m_codec || width != m_width || height != m_height))
        m_bPass = false;
    if (IsKeyFrameType(type))
        m_bPass = true;
    if (!m_bPass)
        return nullptr;
    m_codec = codec;
    m_width = width;
    m_height = height;
    // A text item or a decoded picture ends the group: the next delta frame
    // would belong to a stream the decoder has not seen start.
    m_bPass = !IsGroupEndType(type);
    frame->AddRef();
    return frame;
}
