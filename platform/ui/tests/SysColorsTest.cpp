/*
 * Sets known colours in the application palette and checks that system colours and OLE colours
 * follow it, then puts the old palette back for later tests.
 */
#include "platform/ui/SysColors.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

TEST(SysColors, ComeFromTheApplicationPaletteAndResolveOleColours)
{
    const QPalette saved = QApplication::palette();
    QPalette p = saved;
    p.setColor(QPalette::Button, QColor(212, 208, 200));
    p.setColor(QPalette::ButtonText, QColor(1, 2, 3));
    QApplication::setPalette(p);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    // With the high bit set, the rest is a system colour index and not an RGB value.
    EXPECT_EQ(ResolveOleColor(0x80000000u + COLOR_BTNTEXT), RGB(1, 2, 3));
    EXPECT_EQ(ResolveOleColor(0x00336699u), 0x00336699u) << "a plain colour stays";
    EXPECT_EQ(GetSysColor(99), RGB(0, 0, 0));
    QApplication::setPalette(saved);
}
