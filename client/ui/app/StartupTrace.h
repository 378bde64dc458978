#pragma once
// Where the start-up spends its time: with ZEM_STARTUP_TRACE=1 in the
// environment each step writes one line to the error stream,
// "ZEM-C start-up: <ms since the process started> <step>", and the first
// picture drawn is reported the same way. Without the variable nothing is
// measured or written. GUI thread.

namespace startuptrace {

bool Enabled();
// Writes the step's line when enabled.
void Mark(const char* step);
// From the running event loop: marks "main window shown" once the loop
// runs, "first frame received" once a server's first frame with a picture
// reached the camera models (seen within 5 ms), and "first picture" once the
// display surfaces drew one.
void WatchFirstPicture();

} // namespace startuptrace
