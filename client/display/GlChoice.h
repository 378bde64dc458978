#pragma once
// Whether the display modes that stand for DirectDraw draw with OpenGL in
// this process. They do when a context of the needed version can be made
// and its programs compile (CGlCanvas::Probe), and when the renderer behind
// it is a GPU's. A software rasteriser (Mesa's llvmpipe, softpipe, swrast)
// counts as none: it converts and scales every picture on the CPU across a
// pool of its own threads, several cores at 16 cameras where the GDI
// renderer needs a fraction of one. The user may force OpenGL anyway: the
// switch "display.force_opengl" of zure.ini's section [ZEMC], or
// ZEM_FORCE_OPENGL=1 in the environment (the tests of the OpenGL renderers,
// which run on llvmpipe).
//
// Threads: CanUseOpenGl probes on the GUI thread (see CGlCanvas::Probe);
// every function may be called from any thread.

#include <string>
#include <string_view>

namespace glchoice {

// Whether a GL_RENDERER string names a software rasteriser.
bool IsSoftwareRenderer(std::string_view renderer);

// Whether the user forces OpenGL on a software rasteriser. Read once from
// the environment and zure.ini; SetForced overrides it for the process.
bool IsForced();
void SetForced(bool forced);

// Probes once (GUI thread) and decides; when false, reason says why. When
// true, reason names the renderer.
bool CanUseOpenGl(std::string& reason);

// The decision of an earlier probe without probing: false while nothing
// was probed yet, else true with usable and reason filled in.
bool ProbedDecision(bool& usable, std::string& reason);

} // namespace glchoice
