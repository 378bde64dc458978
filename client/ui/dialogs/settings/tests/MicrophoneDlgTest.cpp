// The microphone dialog on the client tree's sound node, with SDL's dummy
// audio driver: the preview while it is open and the microphone restored
// at close.
#include "client/core/AppcGuiSound.h"
#include "client/core/NetworkModel.h"
#include "client/core/SoundCallback1.h"
#include "client/media/SoundCapture.h"
#include "client/ui/dialogs/settings/MicrophoneDlg.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "controls/CustomSlider.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// sound and mic are borrowed from the client tree: the fixture never deletes them, and it fetches
// them only after Build().
class MicrophoneDlgTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        CamDlgFixture::SetUp();
        Build();
        sound = gui->GetSound();
        ASSERT_TRUE(sound->Start());
        mic = sound->GetMicrophone();
    }
    void TearDown() override
    {
        // The sound node is stopped while the tree it belongs to is still up, so this comes before
        // the base class tears down.
        sound->Stop();
        CamDlgFixture::TearDown();
    }
    // Talk-back to camera 5 of a connected slot 2, or off.
    void TalkBack(bool on)
    {
        CConnectionStatus& s = *Slot(2)->GetStatus();
        // The connection steps run once per test. Switching off leaves the slot connected, so a
        // later switch on skips them and changes only the selection.
        if (on && s.GetState() != CConnectionStatus::kStateConnected) {
            s.BeginConnecting();
            s.SetVersions(0, 40);
            s.SetLoggedIn(CConnectionStatus::kChannelVideo);
            s.SetLoggedIn(CConnectionStatus::kChannelControl);
        }
        core->GetNetwork()->GetModel()->SetSelection(on ? 1 : 0, 2, 5);
        sound->OnMessage(CAppcGuiSound::kMsgSelection, 0, 0);
    }

    CAppcGuiSound* sound = nullptr;
    CSoundCallback1* mic = nullptr;
};

}  // namespace

TEST_F(MicrophoneDlgTest, TheMicrophoneIsRestoredAtClose)
{
    // Both states before opening are combined with both ways of closing, because OK and Cancel
    // must restore the microphone alike.
    const struct {
        bool on;
        bool ok;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.on ? "on" : "off") + (c.ok ? ", OK" : ", Cancel"));
        TalkBack(c.on);
        ASSERT_EQ(mic->GetActive() != FALSE, c.on);
        {
            // The inner scope destroys the dialog after it was closed, so the checks behind it
            // also cover what the destructor does.
            CMicrophoneDlg dialog(sound);
            EXPECT_TRUE(mic->GetActive()) << "the preview switches the microphone on";
            EXPECT_TRUE(mic->GetCompressedPlayback());
            EXPECT_TRUE(sound->GetCapture()->IsCaptureOn());
            if (c.ok)
                dialog.OnOK();
            else
                dialog.done(IDCANCEL);
            EXPECT_EQ(mic->GetActive() != FALSE, c.on);
            EXPECT_FALSE(mic->GetCompressedPlayback());
        }
        EXPECT_EQ(mic->GetActive() != FALSE, c.on) << "closing twice changes nothing";
        EXPECT_EQ(sound->GetCapture()->IsCaptureOn() != FALSE, c.on);
    }
}

TEST_F(MicrophoneDlgTest, QualityFollowsTheTrackbarAndPlaybackWaitsForOk)
{
    mic->SetQuality(5000);
    mic->SetLocalPlayback(FALSE);
    // Cancel runs first and leaves quality 0 behind. That is why the first round opens at 5000 and
    // the second at 0.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CMicrophoneDlg dialog(sound);
        dialog.show();
        EXPECT_EQ(dialog.Quality()->value(), ok ? 0 : 5000);
        EXPECT_EQ(dialog.Value()->text(), ok ? "0" : "5000");
        // Keys move the trackbar as the mouse does: the quality follows.
        dialog.Quality()->setFocus();
        QTest::keyClick(dialog.Quality(), Qt::Key_End);
        EXPECT_EQ(mic->GetQuality(), 10000);
        EXPECT_EQ(dialog.Value()->text(), "10000");
        QTest::keyClick(dialog.Quality(), Qt::Key_Home);
        EXPECT_EQ(mic->GetQuality(), 0);
        // The tick is stored by OK alone: the Cancel round must still find the FALSE set above,
        // and the OK round then finds TRUE.
        dialog.LocalPlayback()->setChecked(true);
        if (ok)
            dialog.OnOK();
        else
            dialog.done(IDCANCEL);
        EXPECT_EQ(mic->GetQuality(), 0) << "the last position stays, also after Cancel";
        EXPECT_EQ(mic->GetLocalPlayback() != FALSE, ok);
    }
}
