// The main window's video area on a real object tree: the first connection
// that logs in fills the working layout with its available cameras and shows
// it; another connection logging in later leaves it, the same connection
// logging in anew fills it again.

#include "client/ui/app/MainDlg.h"
#include "client/ui/app/tests/MainDlgTestTree.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/DisplayLayout.h"
#include "client/display/DisplaySurface.h"
#include "platform/msg/tests/PumpUntil.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class MainDisplayFirstLoginTest : public MainDlgTreeTest {
protected:
    void SetUp() override
    {
        MainDlgTreeTest::SetUp();
        ASSERT_TRUE(m_holder->Init());
        m_dialog = std::make_unique<CZemora_CDlg>(m_holder->GetAppc());
        m_dialog->OnInitDialog();
        m_surface = m_dialog->GetSurface();
        ASSERT_NE(m_surface, nullptr);
        // Something else than layout 0 shows before any login.
        m_surface->SelectLayout(2);
    }
    void TearDown() override
    {
        if (m_dialog)
            m_dialog->OnDestroy();
        MainDlgTreeTest::TearDown();
    }
    // The slot's server reports the cameras of the mask and both channels
    // log in.
    void LogIn(int slot, DWORD mask)
    {
        CAppcCoreConnection* connection = m_holder->GetAppc()->GetCore()->GetNetwork()->GetConnection(slot);
        connection->GetStatus()->Reset();
        connection->GetStatus()->BeginConnecting();
        connection->GetState()->GetVideo()->SetAvailableMask(mask);
        connection->GetStatus()->SetLoggedIn(CConnectionStatus::kChannelVideo);
        connection->GetStatus()->SetLoggedIn(CConnectionStatus::kChannelControl);
    }
    // Waits until layout 0 shows the camera in its first cell.
    bool FirstCellShows(int camera)
    {
        return QTest::qWaitFor(
            [&] {
                return m_surface->GetCurrentLayoutIndex() == 0 && m_surface->GetLayout(0).GetCell(0).camera == camera;
            },
            10000);
    }

    CDisplaySurface* m_surface = nullptr;
};

} // namespace

TEST_F(MainDisplayFirstLoginTest, TheFirstConnectionToLogInFillsTheWorkingLayout)
{
    // Cameras 0 and 20 of slot 3: packed into the first two cells of the
    // four-cell pattern.
    LogIn(3, 0x00100001u);
    ASSERT_TRUE(FirstCellShows(96));
    EXPECT_EQ(m_surface->GetLayout(0).GetCell(1).camera, 96 + 20);
    EXPECT_EQ(m_surface->GetLayout(0).GetPatternIndex(), 1);

    // Another slot logging in leaves the layout to the first one (had it
    // taken the layout over, slot 3 would be ignored from then on); slot 3
    // logging in anew, with other cameras, fills it again. The window
    // handles the two logins in this order.
    LogIn(1, 0xFu);
    LogIn(3, 0x6u);
    ASSERT_TRUE(FirstCellShows(97));
    EXPECT_EQ(m_surface->GetLayout(0).GetCell(1).camera, 98);
    EXPECT_EQ(m_surface->GetLayout(0).GetPatternIndex(), 1);
}

TEST_F(MainDisplayFirstLoginTest, ALoginAnewKeepsTheLayoutTheOperatorChose)
{
    LogIn(3, 0x0000000Fu);
    ASSERT_TRUE(FirstCellShows(96));
    const CDisplayLayout automatic = m_surface->GetLayout(0);

    // The operator shows another layout, or changes layout 0 itself; the
    // server then restarts and logs in anew with the same cameras.
    struct Case {
        const char* what;
        int shown;
        bool changeLayout0;
    };
    for (const Case& c : {Case{"another layout shown", 1, false}, Case{"layout 0 changed", 0, true}}) {
        SCOPED_TRACE(c.what);
        m_surface->SetLayout(0, automatic);
        if (c.changeLayout0) {
            CDisplayLayout mine = automatic;
            mine.SetPatternIndex(mine.GetPatternIndex() + 1);
            m_surface->SetLayout(0, mine);
        }
        m_surface->SelectLayout(c.shown);
        ASSERT_EQ(m_surface->GetCurrentLayoutIndex(), c.shown);
        const CDisplayLayout before = m_surface->GetLayout(0);
        LogIn(3, 0x0000000Fu);
        // The login's notice is posted to the window's queue as it happens.
        PumpPending();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), c.shown);
        EXPECT_TRUE(m_surface->GetLayout(0) == before);
    }
}
