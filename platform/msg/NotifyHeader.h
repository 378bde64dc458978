#pragma once
// What lParam of WM_NOTIFY points to: the control that tells its parent,
// its control id and the notification code.

#include "platform/base/Types.h"

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;
