#pragma once
// ANSI text in the process code page (platform/base/CodePage.h) to QString
// and back, for the places where the program's strings meet Qt's.

#include <QString>

#include <string>

QString AnsiToQString(const std::string& ansi);
std::string QStringToAnsi(const QString& text);
