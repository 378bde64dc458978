#pragma once
// ANSI text in the process code page (platform/base/CodePage.h) to QString
// and back, for the places where the program's strings meet Qt's.

#include <QString>

#include <string>

QString AnsiToQString(const std::string& ansi);
std::string QStringToAnsi(const QString& text);

// Where Qt guesses a text's format (tooltips, tray balloons, labels left on
// Qt::AutoText), a text that looks like markup ("<b>Disk</b> full") is shown
// as rich text. Texts of users and servers (server, camera and layout names)
// must show as they are: the text unchanged when Qt would show it so, else
// a rich-text form that shows exactly its characters. Labels and message
// boxes take Qt::PlainText instead.
QString PlainTextForDisplay(const QString& text);
