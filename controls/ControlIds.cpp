/*
 * Stores a control's id as a dynamic property on the widget and finds a control by comparing that
 * property over all descendants.
 */
#include "controls/ControlIds.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kIdProperty = "zemCtrlId";
}

void SetDlgCtrlID(QWidget* control, UINT id)
{
    if (control)
        control->setProperty(kIdProperty, QVariant::fromValue(id));
}

UINT GetDlgCtrlID(const QWidget* control)
{
    if (!control)
        return 0;
    const QVariant v = control->property(kIdProperty);
    return v.isValid() ? v.value<UINT>() : 0;
}

QWidget* GetDlgItem(const QWidget* dialog, UINT id)
{
    // Id 0 is refused because widgets without an id would match it.
    if (!dialog || id == 0)
        return nullptr;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (GetDlgCtrlID(w) == id)
            return w;
    return nullptr;
}
