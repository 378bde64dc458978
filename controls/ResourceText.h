#pragma once
// The user-text service: the text of a numeric id in the current language,
// read from the current resource module (the language library that the
// language loader made current, else the program's own table). A language
// change takes effect at the next call. Also loads numbered icons and
// bitmaps the way the dialogs ask for them.

#include "platform/base/Types.h"

#include <QImage>
#include <QString>

#include <string>

// The text of the id in the process code page; empty when the id is missing.
std::string LoadResourceText(UINT id);
void LoadResourceText(std::string& out, UINT id);
// The same text as a QString for widgets (no loss for any language).
QString LoadResourceQText(UINT id);

// Numbered icon or bitmap from the module that holds it: the current
// resource module first, then the program's own. Null when neither has it.
QImage LoadResourceIcon(UINT id);
QImage LoadResourceBitmap(UINT id);

// ANSI text in the process code page to QString and back.
QString AnsiToQString(const std::string& ansi);
std::string QStringToAnsi(const QString& text);
