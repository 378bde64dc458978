/*
 * Posts the message, leaving a destroyed target for PostMessage to refuse.
 */
#include "controls/WindowNotify.h"

#include "platform/msg/MessageQueue.h"

bool CWindowNotify::PostWith(WPARAM w) const
{
    if (!target)
        return false;
    return PostMessage(target, message, w, lParam) != FALSE;
}
