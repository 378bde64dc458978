// The sound node end to end against a simulated server over loopback, with
// SDL's disk driver in place of a sound card: what the client plays is
// recorded in a file, and the microphone is read from one. The server's
// 440 Hz tone must play as 440 Hz, also around malformed packets, and a
// 1 kHz microphone must reach the server as message 47 blocks at the
// camera's rate, until the selection goes off.

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiSound.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/media/CodecLibraries.h"
#include "platform/msg/tests/PumpUntil.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/media/tests/sound/ToneAnalysis.h"
#include "tools/simulator/ProtocolCheck.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <cmath>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using namespace std::chrono_literals;
using namespace zem::soundtest;
using zem::sim::Channel;
using zem::sim::EventKind;
using zem::sim::Match;

namespace {

constexpr int kOutputRate = 48000; // the mixer's rate, which the disk driver keeps
constexpr int kMicRate = 8000;     // the camera's microphone rate

class SoundLinkTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN"}) {
            const char* v = std::getenv(name);
            m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        m_out = m_folder.Path() + "/out.raw";
        const std::string in = m_folder.Path() + "/in.raw";
        // Twenty seconds of a 1 kHz tone from the "microphone".
        WriteRaw16(in, Tone(1000, kMicRate, kMicRate * 20, 8000));
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_out.c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);

        // The codec modules beside this program (the settings surroundings
        // give the program another folder for its ini file).
        m_codecs.Load(std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/libs/");
        ASSERT_GT(m_codecs.GetSoundSet().GetCount(), 0);
        SelectSettingsRoot(1);
        m_holder = std::make_unique<CAppcHolder>(&m_environment);
        ASSERT_TRUE(m_holder->Init());
        network = m_holder->GetAppc()->GetCore()->GetNetwork();
        sound = m_holder->GetAppc()->GetGui()->GetSound();

        zem::sim::ServerConfig cfg;
        cfg.users[kSimOperator] = kSimPassword;
        cfg.SetCameraCount(1);
        cfg.cameras[0].values[0] = 1;
        cfg.cameras[0].values[1] = kMicRate;
        cfg.SetAudioCount(1);
        cfg.audio[0].sampleRate = 8000;
        cfg.audio[0].toneHz = 440;
        cfg.audioCodec = zem::sim::kSoundCodecMuLaw;
        cfg.stateIntervalMs = 0;
        server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(server->Start());
    }
    void TearDown() override
    {
        if (m_holder) {
            sound->Stop();
            network->GetConnection(0)->Disconnect();
            m_holder->Uninit();
            m_holder.reset();
        }
        if (server)
            server->Stop();
        m_codecs.Unload();
        for (auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        SettingsTest::TearDown();
    }

    void ConnectSlot0()
    {
        network->GetConnection(0)->ConnectTo(SimServerRecord(*server));
        ASSERT_TRUE(PumpUntil([&] {
            return network->GetConnection(0)->GetStatus()->GetState() == CConnectionStatus::kStateConnected;
        }));
    }
    std::uintmax_t OutSamples()
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(m_out, error);
        return error ? 0 : size / 2;
    }
    // Pumps until another `seconds` of sound has been played.
    bool PlayFor(double seconds)
    {
        const auto target = OutSamples() + static_cast<std::uintmax_t>(seconds * kOutputRate);
        return PumpUntil([&] { return OutSamples() >= target; });
    }
    // The frequency of the last half second played.
    double LastTone()
    {
        const auto out = ReadRaw16(m_out);
        const size_t n = kOutputRate / 2;
        if (out.size() < n)
            return 0.0;
        return ToneFrequency(out.data() + out.size() - n, n, kOutputRate);
    }
    bool IsTone440() { return std::abs(LastTone() - 440.0) <= 5.0; }
    // A message the client queues after everything it queued before: once
    // the server has it, every earlier message has arrived.
    std::uint64_t Sync()
    {
        const std::uint64_t before = server->Log().Snapshot().empty() ? 0 : server->Log().Snapshot().back().seq;
        EXPECT_TRUE(network->GetConnection(0)->GetState()->GetAudio()->SendControl36(1));
        auto seen = server->Log().WaitFor(Match::Msg(Channel::Control, 36), 30s, before);
        EXPECT_TRUE(seen.has_value());
        return before;
    }

    CTempFolder m_folder;
    std::string m_out;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    CCodecLibraries m_codecs;
    CAppEnvironment m_environment;
    std::unique_ptr<CAppcHolder> m_holder;
    CAppcCoreNetwork* network = nullptr;
    CAppcGuiSound* sound = nullptr;
    std::unique_ptr<zem::sim::SimServer> server;
};

} // namespace

TEST_F(SoundLinkTest, TheSelectedServersTonePlaysEvenAroundBadPackets)
{
    ASSERT_TRUE(sound->Start());
    ConnectSlot0();
    // Slot 0 plays before any slot was selected.
    ASSERT_TRUE(PumpUntil([&] { return sound->GetPlayer()->IsPlaying(); }));
    // The device plays silence until the first packets are through; how long
    // that takes depends on the machine's load, so wait for the tone.
    ASSERT_TRUE(PumpUntil([&] { return IsTone440(); })) << LastTone();

    for (auto kind : {zem::sim::BadAudio::Short, zem::sim::BadAudio::TooManyEntries,
                      zem::sim::BadAudio::ZeroTimeStamp, zem::sim::BadAudio::OverlongEntry,
                      zem::sim::BadAudio::BadChannel, zem::sim::BadAudio::ZeroRate})
        server->SendBadAudio(kind);
    // A new rate mid-stream: the streams are rebuilt and the tone goes on.
    server->SetAudioChannel(0, true, 16000);
    ASSERT_TRUE(PlayFor(1.0));
    EXPECT_TRUE(sound->GetPlayer()->IsPlaying());
    ASSERT_TRUE(PumpUntil([&] { return IsTone440(); })) << LastTone();
    EXPECT_TRUE(sound->GetPlayer()->IsPlaying());
}

TEST_F(SoundLinkTest, TheMicrophoneReachesTheSelectedCameraUntilTheSelectionGoesOff)
{
    ASSERT_TRUE(sound->Start());
    ConnectSlot0();
    // The camera's values say its microphone runs at 8 kHz.
    CCameraValues* values = network->GetCamera(0, 0)->GetValues();
    ASSERT_TRUE(PumpUntil([&] { return values->GetFlag() != 0; }));
    network->GetModel()->SetSelection(1, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return server->Microphone().blocks >= 6; }));

    const zem::sim::MicrophoneAudio mic = server->Microphone();
    EXPECT_EQ(mic.rate, static_cast<std::uint32_t>(kMicRate));
    for (auto n : mic.blockSamples)
        EXPECT_EQ(n, static_cast<std::uint32_t>(kMicRate / 4));
    ASSERT_GE(mic.samples.size(), static_cast<size_t>(kMicRate));
    const auto* last = mic.samples.data() + mic.samples.size() - kMicRate / 2;
    EXPECT_NEAR(ToneFrequency(last, kMicRate / 2, kMicRate), 1000.0, 10.0);
    EXPECT_TRUE(zem::sim::CheckClientMessages(server->Log().Snapshot(), {40, false}).empty());

    network->GetModel()->SetSelection(0, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !sound->GetCapture()->IsCaptureOn(); }));
    Sync();
    const size_t stopped = server->Microphone().blocks;
    // Long enough for two more blocks, had the microphone gone on.
    ASSERT_TRUE(PlayFor(0.6));
    Sync();
    EXPECT_EQ(server->Microphone().blocks, stopped);
}

TEST_F(SoundLinkTest, WithoutAMicrophoneNothingIsSent)
{
    std::filesystem::remove(m_folder.Path() + "/in.raw"); // the disk driver then has no input
    ASSERT_TRUE(sound->Start());
    EXPECT_FALSE(sound->GetCapture()->Open());
    ConnectSlot0();
    CCameraValues* values = network->GetCamera(0, 0)->GetValues();
    ASSERT_TRUE(PumpUntil([&] { return values->GetFlag() != 0; }));
    network->GetModel()->SetSelection(1, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return sound->GetCapture()->IsCaptureOn() != FALSE; }));
    ASSERT_NE(sound->GetCapture()->GetBuffer(), nullptr);
    EXPECT_FALSE(sound->GetCapture()->GetBuffer()->HasBuffer());
    // Long enough for two blocks, had there been a microphone.
    ASSERT_TRUE(PlayFor(0.6));
    Sync();
    EXPECT_TRUE(server->Log().Find(Match::Msg(Channel::Control, 47)).empty());
    EXPECT_EQ(server->Microphone().blocks, 0u);
}
