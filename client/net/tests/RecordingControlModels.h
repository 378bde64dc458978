/*
 * Lets a test feed control messages and compare their whole effect, order included, with a list of
 * strings. A test reads flagCalls next to log to tell an item that was visited with its flags off
 * from one that was not visited. Nothing here is locked, so the calls and the test's reads must
 * not overlap on different threads.
 */
#pragma once
// Control models for tests: every change becomes one line of text.

#include "client/net/AnalyticsEvent.h"
#include "client/net/ControlMessages.h"

#include <string>
#include <vector>

// Writes every model change as one line; per-item flag loops log only the
// items whose flags are set, and count their calls.
class RecordingModels : public IControlModels {
public:
    std::vector<std::string> log;
    int flagCalls = 0;

    void SetOutputState(int o, BOOL on) override { Add("output " + N(o) + (on ? " on" : " off")); }
    void SetInputState(int i, BOOL on) override { Add("input " + N(i) + (on ? " on" : " off")); }
    void SetInputAlarm(int i, BOOL on) override { Add("alarm " + N(i) + (on ? " on" : " off")); }
    void SetDomeValue(int c, int v) override { Add("dome " + N(c) + " " + N(v)); }
    void SetCameraSwitch(int c, int s) override { Add("switch " + N(c) + " " + N(s)); }
    void AcknowledgeDomeCommand(int c) override { Add("domeack " + N(c)); }
    void SetInputTimes(int i, const ULONGLONG t[10]) override
    {
        // Only the first and last of the ten times are logged, enough to show that both ends of
        // the array were filled.
        Add("times " + N(i) + " " + std::to_string(t[0]) + " " + std::to_string(t[9]));
    }
    void OnAudioData(DWORD value, const BYTE* data, DWORD n) override
    {
        // Takes exactly n bytes as characters, so the data needs no terminator.
        Add("audio " + N(static_cast<int>(value)) + " " + std::string(reinterpret_cast<const char*>(data), n));
    }
    void SetAudioChannelActive(int c, BOOL a) override
    {
        ++flagCalls;
        if (a)
            Add("active " + N(c));
    }
    void SetCameraFlags(int c, BOOL s, BOOL m, BOOL i) override
    {
        ++flagCalls;
        // Camera 3 with s and i set gives "camera 3 s1 m0 i1".
        if (s || m || i)
            Add("camera " + N(c) + " s" + N(s) + " m" + N(m) + " i" + N(i));
    }
    void SetAudioFlags(int c, BOOL b, BOOL f) override
    {
        ++flagCalls;
        if (b || f)
            Add("audioflags " + N(c) + " " + N(b) + N(f));
    }
    void StampStateTime() override { Add("stamp"); }
    void SetDomeCommandSupported(int c, int cmd, BOOL s) override
    {
        ++flagCalls;
        if (s)
            Add("supported " + N(c) + " " + N(cmd));
    }
    void SetDomeCommandInfo(int c, int code, DWORD kind, const std::u16string& name) override
    {
        // Each UTF-16 unit is cut to one char, so only ASCII names come out readable.
        Add("info " + N(c) + " " + N(code) + " " + N(static_cast<int>(kind)) + " " +
            std::string(name.begin(), name.end()));
    }
    void OnAnalyticsEvent(int camera, IAnalyticsEvent* event) override
    {
        const std::u16string a = event->GetTextA();
        // Logs the camera passed in and the event's own index, so a mismatch shows.
        Add("analytics " + N(camera) + " " + N(event->GetCameraIndex()) + " " + std::string(a.begin(), a.end()));
    }
    void SetText(int i, const std::string& text) override
    {
        // 10 bytes are logged as they are; 11 become "len11".
        Add("text " + N(i) + " " + (text.size() > 10 ? "len" + N(static_cast<int>(text.size())) : text));
    }

private:
    static std::string N(int v) { return std::to_string(v); }
    void Add(std::string s) { log.push_back(std::move(s)); }
};

