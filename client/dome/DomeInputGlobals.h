#pragma once
// The two process-wide switches of the dome input, values of the section
// ZURE of zure.ini read once: "joystick_resolution" (the steps per unit an
// axis is rounded to; default 10, a value below 1 counts as 1) and
// "auto_camera_fix" (default 1: a binding's previous value is updated
// before its action runs, so a re-entrant call sees the new value).
//
// The program's start-up sets them (SetDomeInputGlobals) from what it read;
// without that the first reader reads zure.ini. Any thread may read.

// The values in force; the first call without a SetDomeInputGlobals before
// it reads zure.ini.
int GetJoystickResolution();
int GetAutoCameraFix();
// Sets both (a resolution below 1 becomes 1); for the start-up and tests.
void SetDomeInputGlobals(int joystickResolution, int autoCameraFix);
