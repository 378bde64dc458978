/*
 * Stores reports that may come from a socket thread and wakes a test that waits for them. Writers
 * go through Change, which edits under the lock and then notifies; WaitUntil tests its condition
 * under the same lock, so no report slips in between the test and the sleep. The condition must
 * therefore read the fields directly: a getter such as GetChallengeValue would lock the
 * non-recursive mutex a second time.
 */
#pragma once
// A connection for the sockets under test: records what the sockets report
// and lets the test wait for it (condition waits with generous limits).

#include "client/net/ConnectionLink.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class RecordingLink : public IConnectionLink {
public:
    struct Message {
        LONG type;
        std::vector<BYTE> body;
    };

    void SetError(int error) override
    {
        Change([&] {
            // Reports of 0, 5 and 7 leave firstError at 5, while errors keeps all three.
            if (firstError == 0 && error != 0)
                firstError = error;
            errors.push_back(error);
        });
    }
    void SetLoggedIn(int channel) override
    {
        Change([&] { (channel == kChannelControl ? controlLoggedIn : videoLoggedIn) = true; });
    }
    void SetChallengeValue(DWORD value) override { Change([&] { challengeValue = value; }); }
    DWORD GetChallengeValue() override
    {
        std::lock_guard guard(lock);
        return challengeValue;
    }
    void SetControlAlive(BOOL alive) override { Change([&] { aliveReports.push_back(alive != FALSE); }); }
    DWORD GetProtocolVersion() override
    {
        std::lock_guard guard(lock);
        return protocolVersion;
    }
    void SetVersions(DWORD serverValue, DWORD version) override
    {
        Change([&] {
            this->serverValue = serverValue;
            protocolVersion = version;
        });
    }
    void SetRemoteText(const std::string& text) override { Change([&] { remoteText = text; }); }
    void SetVideoAlive(BOOL alive) override { Change([&] { videoAliveReports.push_back(alive != FALSE); }); }
    void SetTimeLimit(int seconds) override { Change([&] { timeLimit = seconds; }); }
    BOOL OnControlMessage(LONG type, const BYTE* body, LONG length) override
    {
        // Copies the body, so a test can read it after this call has returned.
        Change([&] { messages.push_back({type, std::vector<BYTE>(body, body + length)}); });
        return TRUE;
    }

    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        std::unique_lock guard(lock);
        // Returns as soon as the condition holds, or its last result, false, when the limit runs
        // out.
        return changed.wait_for(guard, limit, done);
    }

    std::mutex lock;
    std::condition_variable changed;
    // Guarded by lock:
    int firstError = 0;
    std::vector<int> errors;
    bool controlLoggedIn = false;
    bool videoLoggedIn = false;
    DWORD challengeValue = 0;
    DWORD protocolVersion = 0;
    std::vector<bool> aliveReports;
    std::vector<bool> videoAliveReports;
    DWORD serverValue = 0;
    std::string remoteText;
    int timeLimit = 0;
    std::vector<Message> messages;

private:
    template <typename F>
    void Change(F&& f)
    {
        {
            std::lock_guard guard(lock);
            f();
        }
        // Notified after the lock is released, so a woken waiter can take it at once.
        changed.notify_all();
    }
};
