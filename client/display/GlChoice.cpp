/*
 * Turns the outcome of one OpenGL probe into a yes or no with a reason. CanUseOpenGl keeps the raw
 * outcome under g_lock, and Decide works the answer out from it again on each call, so a later
 * SetForced changes the answer without a new probe. ProbedDecision reads the same kept outcome.
 * The force switch is an atomic outside that lock.
 */
#include "client/display/GlChoice.h"

#include "client/display/GlCanvas.h"
#include "framework/ZureIni.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace glchoice {
namespace {

enum ForceState { kUnread, kOff, kOn };
std::atomic<int> g_forced{kUnread};

// The probe's outcome, kept once it is known (the probe itself keeps its
// own and never probes twice).
std::mutex g_lock;
bool g_probed = false;
bool g_contextOk = false;
std::string g_probeReason; // the renderer's name when g_contextOk

bool Decide(bool contextOk, const std::string& probeReason, std::string& reason)
{
    if (!contextOk) {
        reason = probeReason;
        return false;
    }
    // The name is tested first, so a GPU's renderer never causes the environment or zure.ini to be
    // read here.
    if (IsSoftwareRenderer(probeReason) && !IsForced()) {
        reason = "the OpenGL renderer is a software rasteriser (" + probeReason + ")";
        return false;
    }
    reason = probeReason;
    return true;
}

} // namespace

bool IsSoftwareRenderer(std::string_view renderer)
{
    std::string lower(renderer);
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<const char*, 4> kSoftware = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](const char* name) { return lower.find(name) != std::string::npos; });
}

bool IsForced()
{
    int state = g_forced.load();
    if (state == kUnread) {
        const char* env = std::getenv("ZEM_FORCE_OPENGL");
        // Only exactly "1" counts: with "0" or "true" the ini value still decides.
        const bool on = (env && std::strcmp(env, "1") == 0) || GetZureClientInt("display.force_opengl", 0) != 0;
        int expected = kUnread;
        // Succeeds only while the state is still kUnread, so a SetForced made during the reading
        // wins and the reload returns its value.
        g_forced.compare_exchange_strong(expected, on ? kOn : kOff);
        state = g_forced.load();
    }
    return state == kOn;
}

void SetForced(bool forced) { g_forced = forced ? kOn : kOff; }

bool CanUseOpenGl(std::string& reason)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_probed)
            return Decide(g_contextOk, g_probeReason, reason);
    }
    // Probed with g_lock released, so ProbedDecision on another thread does not wait for it.
    std::string probeReason;
    const bool ok = CGlCanvas::Probe(probeReason);
    // A call off the GUI thread before the probe learns nothing to keep.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        std::lock_guard<std::mutex> guard(g_lock);
        g_probed = true;
        g_contextOk = ok;
        g_probeReason = probeReason;
    }
    return Decide(ok, probeReason, reason);
}

bool ProbedDecision(bool& usable, std::string& reason)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // usable and reason stay untouched here.
    if (!g_probed)
        return false;
    usable = Decide(g_contextOk, g_probeReason, reason);
    return true;
}

} // namespace glchoice
