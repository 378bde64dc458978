/*
 * Keeps the one table in a function-local static, built on first use, so callers never meet it
 * before its construction, whatever the start-up order.
 */
#include "controls/Theme.h"

namespace {

ThemeColorTable& Table()
{
    static ThemeColorTable table{};
    return table;
}

}  // namespace

void SetThemeColorTable(const ThemeColorTable& table)
{
    Table() = table;
}

const ThemeColorTable& GetThemeColorTable()
{
    return Table();
}

COLORREF ThemeColor(int index)
{
    if (index < 0 || index >= kThemeColorCount)
        return RGB(0, 0, 0);
    return Table()[static_cast<size_t>(index)];
}
