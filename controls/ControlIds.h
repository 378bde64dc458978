#pragma once
// Control ids of the dialog templates, kept on the widgets as data: dialogs
// and callers find their controls by the same numbers the templates gave them.

#include "platform/base/Types.h"

class QWidget;

void SetDlgCtrlID(QWidget* control, UINT id);
// 0 when the widget has none.
UINT GetDlgCtrlID(const QWidget* control);
// The first descendant of the dialog with that id; null when none.
QWidget* GetDlgItem(const QWidget* dialog, UINT id);
