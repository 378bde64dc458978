/*
 * Converts text between the program's strings and Qt's, by way of UTF-16.
 */
#include "platform/ui/QtText.h"

#include "platform/base/CodePage.h"

#include <QTextDocument>

QString AnsiToQString(const std::string& ansi)
{
    const std::u16string wide = AnsiToWide(ansi);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string QStringToAnsi(const QString& text)
{
    return WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

QString PlainTextForDisplay(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Markup characters are escaped here, so "<b>Disk</b>" shows its tags instead of bold text.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
