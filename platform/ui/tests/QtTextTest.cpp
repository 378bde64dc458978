#include "platform/ui/QtText.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// What a tooltip or a balloon shows of a text: Qt reads it as rich text when
// it looks like markup, else as it is.
QString ShownAsTooltip(const QString& text)
{
    QTextDocument document;
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
    QString shown = document.toPlainText();
    shown.replace(QChar::LineSeparator, QLatin1Char('\n'))
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
        .replace(QChar::Nbsp, QLatin1Char(' '));
    return shown;
}

TEST(QtText, PlainTextForDisplayShowsEveryCharacterAsWritten)
{
    const char* const texts[] = {
        "<b>Disk</b> full",
        "Camera <i>7</i> lost",
        "<font color=red>Gate</font>",
        "a < b & c > d",
        "Server &amp; 1",
        "<p>Hall</p>\nsecond line",
        "Entrance 2",
        "",
    };
    for (const char* text : texts) {
        const QString original = QString::fromUtf8(text);
        EXPECT_EQ(ShownAsTooltip(PlainTextForDisplay(original)), original) << text;
    }
    // Texts Qt would show as they are stay the same.
    EXPECT_EQ(PlainTextForDisplay(QStringLiteral("Entrance 2")), QStringLiteral("Entrance 2"));
}

} // namespace
