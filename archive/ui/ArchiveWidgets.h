#pragma once
// Small helpers the archive tool's windows build their controls with: every
// control carries its template id (ControlIds.h), so callers and tests find
// it by number; every text is read by number.

#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/ResourceText.h"

#include <QFont>
#include <QLabel>
#include <QRect>

// The control with that id inside the window, as a T; null when none.
template <class T>
T* ArchiveControl(const QWidget* window, UINT id)
{
    return qobject_cast<T*>(GetDlgItem(window, id));
}

CCustomButton* MakeArchiveButton(QWidget* parent, UINT id, const QRect& where, const QString& text);
QLabel* MakeArchiveLabel(QWidget* parent, UINT id, const QRect& where, const QString& text = {});
// "MS Sans Serif", 14 pixels high, weight 700: the windows' main texts.
QFont ArchiveBoldFont();
