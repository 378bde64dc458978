#pragma once
// The user texts as the widgets take them, over the framework's user-text
// service (LoadResourceText of framework/ResourceText.h, the one place that
// picks the current language's text). Also loads numbered icons and bitmaps
// the way the dialogs ask for them.

#include "framework/ResourceText.h"
#include "platform/base/Types.h"
#include "platform/ui/QtText.h"

#include <QImage>
#include <QString>

#include <string>

// The same text as a QString for widgets (no loss for any language).
QString LoadResourceQText(UINT id);

// Numbered icon or bitmap from the module that holds it: the current
// resource module first, then the program's own. Null when neither has it.
QImage LoadResourceIcon(UINT id);
QImage LoadResourceBitmap(UINT id);
