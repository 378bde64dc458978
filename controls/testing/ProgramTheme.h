#pragma once
// The theme colour table with the values the program fills at start-up, for
// tests and demo tools that run the controls without the program.

#include "controls/Theme.h"

inline const ThemeColorTable kProgramTheme = {
    RGB(72, 77, 83),    RGB(193, 197, 200), RGB(63, 65, 69),    RGB(122, 123, 127), RGB(64, 69, 74),
    RGB(130, 130, 130), RGB(70, 75, 81),    RGB(64, 69, 74),    RGB(143, 143, 143), RGB(77, 82, 89),
    RGB(70, 75, 81),    RGB(255, 255, 255), RGB(193, 197, 200), RGB(143, 143, 143), RGB(255, 149, 107),
    RGB(38, 38, 38),    RGB(111, 119, 128), RGB(111, 119, 128), RGB(108, 115, 124), RGB(144, 154, 166),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(111, 119, 128), RGB(193, 197, 200), RGB(111, 119, 128),
    RGB(74, 79, 85),
};
