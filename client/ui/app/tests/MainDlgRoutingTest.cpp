// The main window as the first receiver of keys, the mouse on the video area
// and the dome input's actions: an initialised tree with the program's dome
// input, the window offscreen, events sent as Qt delivers them.

#include "client/ui/app/MainDlg.h"
#include "client/ui/app/MainDlgInput.h"
#include "client/ui/app/tests/MainDlgTestTree.h"
#include "client/ui/app/tests/ZemcRunHelpers.h"
#include "client/ui/main/ZemcCameraPanel.h"
#include "client/display/CellViewParams.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcDomeInput.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/tests/SimServerRecord.h"
#include "tools/simulator/SimServer.h"
#include "client/display/CellMap.h"
#include "client/display/DisplaySurface.h"
#include "client/dome/DomeControlInput.h"
#include "client/ui/resources/ClientResources.h"
#include "controls/Theme.h"
#include "framework/interfaces/GuiModule.h"
#include "framework/ModuleManager.h"
#include "framework/SystemUtil.h"
#include "framework/ThemeColors.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/KeyState.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/FakeUiServices.h"
#include "platform/ui/ScreenSaver.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/media/tests/joystick/VirtualJoystick.h"
#include "BuildPaths.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

using zem::sim::Channel;
using zem::sim::Match;

namespace {

// Drives one initialised main dialog with synthetic Qt events, key messages handed straight to the
// dome input, direct timer calls and one real X key press. Results are read back mostly from the
// display surface: its current layout, selected cell and cell contents. The fixture starts its
// tests in Normal mode with layout 3 showing cameras 0 1 over 2 3 and camera 2 selected, and many
// expected values rest on that state. Bindings left in the dome input would act too, so tests that
// rely on exact key behaviour clear all sets first. The raw pointers kept here point into objects
// the dialog holds.
class MainDlgRoutingTest : public MainDlgTreeTest {
protected:
    void SetUp() override
    {
        // The base builds the tree first. The dome input factory that BeforeHolder installs is set
        // back to null straight after, so it does not stay in force for whatever runs next.
        MainDlgTreeTest::SetUp();
        SetDomeControlInputFactory(nullptr);
        // A failed ASSERT in SetUp makes gtest skip the test body but still run TearDown, so
        // TearDown has to cope with a dialog that was never made.
        ASSERT_TRUE(m_holder->Init());
        m_dialog = std::make_unique<CZemora_CDlg>(m_holder->GetAppc());
        auto inhibitor = std::make_unique<CFakeScreenSaverInhibitor>();
        // The pointer is taken before the move, because the unique_ptr is null afterwards. The
        // fake is handed over before OnInitDialog and show(), so the first activation already
        // reaches it.
        m_inhibitor = inhibitor.get();
        m_dialog->SetScreenSaverInhibitor(std::move(inhibitor));
        m_dialog->OnInitDialog();
        m_dialog->GetLayout().SetMode(CMainWindowLayout::kNormal);
        m_dialog->resize(800, 600);
        m_dialog->show();
        // Lays the window out at once instead of on a later event, so the cell rectangles the
        // tests click on belong to the 800 x 600 window.
        m_dialog->GetLayout().UpdateNow();
        m_surface = m_dialog->GetSurface();
        ASSERT_NE(m_surface, nullptr);
        m_video = m_dialog->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // Cameras 0..3 in the 2 x 2 layout, the third cell selected.
        m_surface->SetConnectionCameraMask(0, 0xF);
        // Slot 3 is overwritten before it is selected, so the start does not depend on what the
        // pattern file holds for it. Several tests compare the current index with this 3.
        m_surface->SetLayout(3, CDisplayLayout(1, 0));
        m_surface->SelectLayout(3);
        // Camera 2 sits at the left of the bottom row, so a step to the right has a known result:
        // camera 3.
        m_surface->SetSelectedCell(2, 0);
    }
    void BeforeUiServices() override
    {
        // Keys or modifiers an earlier test left down must not change how this test's key events
        // are matched.
        ClearKeyState();
        // The layouts come from the pattern file beside the program.
        SetProgramFolderOverride(kBinFolder);
    }
    // The main dialog's dome input is the application's own.
    void BeforeHolder() override { SetDomeControlInputFactory(&CreateAppcDomeInput); }
    void TearDown() override
    {
        // The tree is taken down while the program folder override still stands, and the settings
        // environment goes last. SettingsTest::TearDown is called directly, so a step added to a
        // TearDown of MainDlgTreeTest itself would not run here; it belongs in TearDownTree.
        TearDownTree();
        SetProgramFolderOverride({});
        SettingsTest::TearDown();
    }
    CDomeControlInput* Dome() { return m_dialog->GetDomeInput(); }
    // The display widget: the child that holds the surface's window.
    QWidget* Video()
    {
        const RECT attached = m_dialog->GetAttachedRect();
        // The match is on exact geometry. RECT holds edges and QRect takes a size, so an attached
        // rectangle of 10, 20, 410, 320 is compared as QRect(10, 20, 400, 300).
        for (QWidget* child : m_dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->geometry() == QRect(attached.left, attached.top, attached.right - attached.left,
                                           attached.bottom - attached.top))
                return child;
        // Null when no child has exactly that rectangle, for instance before the layout has been
        // applied.
        return nullptr;
    }
    QPoint CellCentre(int camera)
    {
        // Looks the cell up by camera, not by position, so the point follows a camera that has
        // moved to another cell. The result is used as a position inside the video widget.
        const RECT r = m_surface->GetCellMap().GetCameraRect(camera, 0);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The target is a point rather than a camera so that a drop can also land on a cell without
    // one. It is worked out before the press, so nothing the drag does can shift it.
    void Drag(int fromCamera, QPoint to)
    {
        QWidget* video = Video();
        QTest::mousePress(video, Qt::LeftButton, {}, CellCentre(fromCamera));
        QTest::mouseMove(video, to);
        QTest::mouseRelease(video, Qt::LeftButton, {}, to);
    }

    // Owned by the dialog; valid only while the dialog object exists.
    CFakeScreenSaverInhibitor* m_inhibitor = nullptr;
    CDisplaySurface* m_surface = nullptr;
    QWidget* m_video = nullptr;
};

TEST_F(MainDlgRoutingTest, EnterEscapeAndACloseRequestLeaveTheWindowOpen)
{
    // A plain QDialog presses its default button on Enter and rejects itself on Escape, which
    // would hide the main window.
    QTest::keyClick(m_dialog.get(), Qt::Key_Return);
    QTest::keyClick(m_dialog.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->close()) << "the window manager's close (Alt+F4) is ignored";
    QApplication::processEvents();
    EXPECT_TRUE(m_dialog->isVisible());
    // A fresh dialog and a rejected one both give 0, so this check rules out only an accept. That
    // Escape did nothing is shown by the window still being visible.
    EXPECT_EQ(m_dialog->result(), 0);
}

TEST_F(MainDlgRoutingTest, ABoundKeyReachesTheDomeInputWithItsModifiers)
{
    ASSERT_NE(Dome(), nullptr);
    // Every set is emptied so that only the bindings added below can act on the keys.
    for (DWORD set = 0; set < kDomeBindingSets; ++set)
        Dome()->ClearKeyBindings(set);
    // N: the next layout; Shift+N the previous one; Right moves the
    // selection right (the arrows otherwise go to the focused widget).
    Dome()->AddKeyBinding(0, 'N', 0, kActionStepLayout, 1.0);
    Dome()->AddKeyBinding(0, 'N', kDomeModifierShift, kActionStepLayout, -1.0);
    Dome()->AddKeyBinding(0, VK_RIGHT, 0, kActionMoveHorizontal, 1.0);

    QTest::keyClick(m_dialog.get(), Qt::Key_Right);
    EXPECT_EQ(m_surface->GetSelectedCell(), (CameraView{3, 0}));
    const int before = m_surface->GetCurrentLayoutIndex();
    QTest::keyClick(m_dialog.get(), Qt::Key_N);
    const int next = m_surface->GetCurrentLayoutIndex();
    // Which layout comes next depends on the layouts on offer, so only a change is checked here;
    // Shift+N must then lead back to the exact starting index.
    EXPECT_NE(next, before);
    QTest::keyClick(m_dialog.get(), Qt::Key_N, Qt::ShiftModifier);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), before);
    // An unbound key changes nothing.
    QTest::keyClick(m_dialog.get(), Qt::Key_M);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), before);
}

TEST_F(MainDlgRoutingTest, AcceleratorsComeBeforeTheDomeInput)
{
    ASSERT_NE(Dome(), nullptr);
    // Ctrl+F is also the fullscreen accelerator. With a layout step bound to it, either receiver
    // would leave a trace: the mode must change and the layout index must not.
    Dome()->AddKeyBinding(0, 'F', kDomeModifierCtrl, kActionStepLayout, 1.0);
    const int before = m_surface->GetCurrentLayoutIndex();
    QTest::keyClick(m_dialog.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(m_dialog->GetLayout().GetMode(), CMainWindowLayout::kFullscreen);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), before);
}

// F1 asks for help as the "Help ..." command does, unless a dome binding
// takes it; with a modifier it is no help request.
TEST_F(MainDlgRoutingTest, F1OpensTheManualUnlessABindingTakesIt)
{
    ASSERT_NE(Dome(), nullptr);
    for (DWORD set = 0; set < kDomeBindingSets; ++set)
        Dome()->ClearKeyBindings(set);
    std::vector<std::string> opened;
    // Records the path instead of opening anything. The count has to stay at 1 through Shift+F1
    // and the bound F1, as a second entry would mean the key was taken for help again.
    m_dialog->SetOpenUrlFunction([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    QTest::keyClick(m_dialog.get(), Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/manual/manual_c"), std::string::npos);
    QTest::keyClick(m_dialog.get(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(opened.size(), 1u);

    Dome()->AddKeyBinding(0, VK_F1, 0, kActionStepLayout, 1.0);
    const int before = m_surface->GetCurrentLayoutIndex();
    QTest::keyClick(m_dialog.get(), Qt::Key_F1);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_NE(m_surface->GetCurrentLayoutIndex(), before);
}

TEST_F(MainDlgRoutingTest, DraggingACameraOntoAnotherSwapsThem)
{
    ASSERT_NE(Video(), nullptr);
    Drag(0, CellCentre(3));
    // GetLayoutCell goes by cell position and answers with the camera shown there: cell 0 held
    // camera 0 and now holds camera 3, and cell 3 the reverse.
    EXPECT_EQ(m_surface->GetLayoutCell(0), (CameraView{3, 0}));
    EXPECT_EQ(m_surface->GetLayoutCell(3), (CameraView{0, 0}));
    // The pair -1, 0 stands for no camera being dragged.
    EXPECT_EQ(m_dialog->GetCameraDrag(), std::make_pair(-1, 0)) << "the drag ends with the release";
    EXPECT_EQ(m_surface->GetHighlightedCell(), kEmptyCell);
}

TEST_F(MainDlgRoutingTest, DroppingOnAnEmptyCellOrOnItselfChangesNothing)
{
    CDisplayLayout layout(1, 0);
    layout.ClearCell(3);
    m_surface->SetLayout(3, layout);
    m_surface->SelectLayout(3);
    // CellCentre finds a cell through its camera, which an empty cell lacks, so this centre is
    // taken from the cell's position.
    const QPoint emptyCell = [this] {
        const RECT r = m_surface->GetCellMap().GetCellRect(3);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }();
    Drag(0, emptyCell);
    EXPECT_EQ(m_surface->GetLayoutCell(0), (CameraView{0, 0}));
    EXPECT_EQ(m_surface->GetLayoutCell(3), kEmptyCell);
    // The offset of 3 pixels makes a real mouse move that still ends inside camera 1's own cell.
    Drag(1, CellCentre(1) + QPoint(3, 3));
    EXPECT_EQ(m_surface->GetLayoutCell(1), (CameraView{1, 0}));
    EXPECT_EQ(m_surface->GetSelectedCell(), (CameraView{1, 0})) << "the press selects";
}

TEST_F(MainDlgRoutingTest, ADoubleClickEnlargesButOnlyWakesASleepingDisplay)
{
    CDisplaySaver* saver = m_holder->GetAppc()->GetGui()->GetDisplay()->GetDisplaySaver();
    // The same double click is sent twice at the same point. With the saver active it may only
    // wake the display; the second one, on the awake display, enlarges the camera.
    saver->Activate();
    ASSERT_TRUE(m_surface->IsSaverActive());
    QTest::mouseDClick(Video(), Qt::LeftButton, {}, CellCentre(1));
    EXPECT_FALSE(m_surface->IsSaverActive());
    EXPECT_FALSE(m_surface->IsMaximized()) << "waking is all";
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 3);

    QTest::mouseDClick(Video(), Qt::LeftButton, {}, CellCentre(1));
    EXPECT_TRUE(m_surface->IsMaximized());
    // While enlarged, cell 0 answers with camera 1, although camera 0 has that place in the 2 x 2
    // layout.
    EXPECT_EQ(m_surface->GetLayoutCell(0), (CameraView{1, 0}));
}

TEST_F(MainDlgRoutingTest, OnlyALeftOrRightPressKeepsAnAlarmsWindowUp)
{
    // An alarm brings the hidden window up; it would go again five seconds
    // after the alarm ends.
    m_dialog->hide();
    CAutoShow& autoShow = m_dialog->GetAutoShow();
    // Camera 5 is not in the 2 x 2 layout. The clicks below land on camera 0, so taking the window
    // over does not depend on clicking the camera in alarm.
    autoShow.SetCameraAlarm(5, TRUE);
    ASSERT_TRUE(m_dialog->isVisible());
    ASSERT_TRUE(autoShow.IsShownByUs());
    QWidget* video = Video();
    ASSERT_NE(video, nullptr);
    QTest::mousePress(video, Qt::MiddleButton, {}, CellCentre(0));
    QTest::mouseRelease(video, Qt::MiddleButton, {}, CellCentre(0));
    EXPECT_TRUE(autoShow.IsShownByUs()) << "the middle button takes nothing over";
    EXPECT_TRUE(autoShow.IsAnyAlarm());
    QTest::mousePress(video, Qt::LeftButton, {}, CellCentre(0));
    QTest::mouseRelease(video, Qt::LeftButton, {}, CellCentre(0));
    // The left press clears both the shown-by-us state and the remembered alarm, though no
    // SetCameraAlarm call has ended the alarm of camera 5.
    EXPECT_FALSE(autoShow.IsShownByUs());
    EXPECT_FALSE(autoShow.IsAnyAlarm());
}

TEST_F(MainDlgRoutingTest, TheWheelIsSwallowedAndMovesWithoutAButtonAreSeen)
{
    // Qt sends a widget moves without a held button only when mouse tracking is on.
    EXPECT_TRUE(Video()->hasMouseTracking());
    // One wheel notch: 120 eighths of a degree, or 15 degrees. The event is built by hand so that
    // its accepted state can be read after sendEvent returns; an ignored wheel event would go on
    // to the parent widget.
    QWheelEvent wheel(QPointF(CellCentre(0)), QPointF(Video()->mapToGlobal(CellCentre(0))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Video(), &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 3);
}

TEST_F(MainDlgRoutingTest, WithAModalDialogOpenDeleteSendsBackspaceToItAlone)
{
    // A second text field outside the modal dialog; its text must stay as it is, which shows that
    // the keys go to the dialog alone.
    QLineEdit elsewhere;
    elsewhere.setText("ab");
    elsewhere.show();
    QDialog modal(m_dialog.get());
    auto* layout = new QVBoxLayout(&modal);
    auto* edit = new QLineEdit(&modal);
    layout->addWidget(edit);
    edit->setText("12");
    modal.setModal(true);
    // show() rather than exec(), so the test keeps control while the dialog is modal.
    modal.show();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
    ASSERT_TRUE(m_dialog->IsModalOpen());

    CDomeControlInputObserver* observer = m_dialog->GetInputObserver();
    // setText leaves the cursor at the end, where a Delete key would remove nothing. Backspace
    // turns "12" into "1", and the digit 7 then makes "17".
    EXPECT_TRUE(observer->OnAction(kActionKeyDelete, 1.0, 1.0, 0.0));
    EXPECT_TRUE(observer->OnAction(kActionKeyDigit, 7.0, 1.0, 0.0));
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->text() == "17"; }, 5000)) << edit->text().toStdString();
    EXPECT_EQ(elsewhere.text(), "ab");
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 3);
    modal.hide();
    EXPECT_FALSE(m_dialog->IsModalOpen());
    // Without a modal dialog the key actions send nothing.
    EXPECT_FALSE(observer->OnAction(kActionKeyDelete, 1.0, 1.0, 0.0));
}

TEST_F(MainDlgRoutingTest, TheScreenSaverIsHeldOffWhileTheWindowIsActive)
{
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    EXPECT_TRUE(m_dialog->IsScreenSaverInhibited());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(m_dialog->IsScreenSaverInhibited());
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    m_dialog->OnDestroy();
    EXPECT_FALSE(m_dialog->IsScreenSaverInhibited()) << "released when the window goes";
    // Two pairs: activation and the switch to the other window, then activation again and
    // OnDestroy. SetUp's show() may have activated the window already, yet only one inhibit may
    // stand before the first release. The log can still be read because OnDestroy leaves the
    // dialog object, which owns the fake, in place.
    EXPECT_EQ(m_inhibitor->Log(), "inhibit ZEM-C\nrelease\ninhibit ZEM-C\nrelease\n");
}

TEST_F(MainDlgRoutingTest, TheObserverIsRegisteredWithTheDomeInputUntilTheWindowGoes)
{
    ASSERT_NE(Dome(), nullptr);
    for (DWORD set = 0; set < kDomeBindingSets; ++set)
        Dome()->ClearKeyBindings(set);
    // The bound value counts cameras from 1, so 4.0 selects camera index 3, shown alone in the
    // single camera layout.
    Dome()->AddKeyBinding(0, 'L', 0, kActionCameraNumber, 4.0);
    MSG msg{nullptr, WM_KEYDOWN, 'L', 1, 0};
    // The message goes straight to the dome input and not through the dialog's key handling, so
    // the layout can change only through the registered observer.
    EXPECT_TRUE(Dome()->PreTranslateInput(&msg));
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), kSingleCameraLayout);
    EXPECT_EQ(m_surface->GetSelectedCell(), (CameraView{3, 0}));
    CDomeControlInput* dome = Dome();
    m_dialog->OnDestroy();
    // The key goes up first, so the next WM_KEYDOWN cannot be taken for a key still held.
    msg.message = WM_KEYUP;
    dome->PreTranslateInput(&msg);
    msg.message = WM_KEYDOWN;
    // The first press left the single camera layout selected. Layout 3 is put back before the
    // second press, so that a press that still had an effect would show.
    m_surface->SelectLayout(3);
    dome->PreTranslateInput(&msg);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), 3) << "no observer after the window has gone";
}

} // namespace

namespace {

// The joystick poll of the window's timers, on one of SDL's virtual
// joysticks: a button bound to "Choose the previous / next layout".
TEST_F(MainDlgRoutingTest, AJoystickButtonChangesTheLayout)
{
    CVirtualJoystick::Subsystem sdl;
    ASSERT_TRUE(sdl.ok) << SDL_GetError();
    // The test opens joystick 0, which could be the real device instead of the virtual one.
    if (!CVirtualJoystick::IsListEmpty())
        GTEST_SKIP() << "a real joystick is plugged in";
    CVirtualJoystick stick(2, 4);
    ASSERT_TRUE(stick.IsAttached()) << SDL_GetError();
    ASSERT_NE(Dome(), nullptr);
    // Slots 6.. are the buttons.
    Dome()->SetJoystickBinding(0, 6, kActionStepLayout, 1.0);
    // Button n has slot 6 + n, so slot 7 is button 1, the one that steps back.
    Dome()->SetJoystickBinding(0, 7, kActionStepLayout, -1.0);
    Dome()->OpenJoystick(0);
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));

    const int before = m_surface->GetCurrentLayoutIndex();
    stick.SetButton(0, true);
    // The timer handler is called directly, with no event loop run between the steps, so each call
    // is exactly one poll of the button state set just before it.
    m_dialog->OnTimer(CZemora_CDlg::kTimerJoystick);
    const int next = m_surface->GetCurrentLayoutIndex();
    EXPECT_NE(next, before);
    EXPECT_TRUE(m_surface->IsLayoutAvailable(next));
    m_dialog->OnTimer(CZemora_CDlg::kTimerJoystick);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), next) << "a held button acts once";
    // The release gets a poll of its own, so button 0 is seen up before button 1 goes down.
    stick.SetButton(0, false);
    m_dialog->OnTimer(CZemora_CDlg::kTimerJoystick);
    stick.SetButton(1, true);
    m_dialog->OnTimer(CZemora_CDlg::kTimerJoystick);
    EXPECT_EQ(m_surface->GetCurrentLayoutIndex(), before);
}

} // namespace

namespace {

// Real X key events: under a virtual X display, xdotool types Ctrl+F into
// the active main window, which goes fullscreen by accelerator table 490.
TEST_F(MainDlgRoutingTest, XdotoolCtrlFGoesFullscreen)
{
    if (!std::getenv("ZEM_ROUTING_UNDER_XVFB"))
        GTEST_SKIP() << "runs under xvfb-run (MainDlgRoutingX11.XdotoolOnAVirtualXDisplay)";
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xdotool.isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    m_dialog->raise();
    m_dialog->activateWindow();
    // xdotool is given no window below, so its keys go to whichever window has the focus; typing
    // before the activation would miss the dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get(), 20000));
    ASSERT_EQ(m_dialog->GetLayout().GetMode(), CMainWindowLayout::kNormal);
    QProcess key;
    key.start(xdotool, {"key", "ctrl+f"});
    ASSERT_TRUE(key.waitForStarted(10000));
    // The wait runs the event loop that delivers the key. It is an EXPECT so that a failure still
    // goes on to wait for the process to finish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_dialog->GetLayout().GetMode() == CMainWindowLayout::kFullscreen; },
                                20000));
    key.waitForFinished(10000);
}

TEST(MainDlgRoutingX11, XdotoolOnAVirtualXDisplay)
{
    // Runs the test above by its full name, with the variable that keeps it from skipping. The
    // name is a plain string, so renaming that test means changing it here too.
    RunTestUnderXvfb("ZEM_ROUTING_UNDER_XVFB",
                     "MainDlgRoutingTest.XdotoolCtrlFGoesFullscreen", 240000, "xdotool");
}

} // namespace

namespace {

// The panel over the main window's video area: it follows the mouse the
// video widget sees, and in its zoom mode the arrows pan the picture rather
// than reach the dome input's bindings.
TEST_F(MainDlgRoutingTest, TheCameraPanelFollowsTheVideoMouseAndKeepsItsZoomKeys)
{
    CZemcCameraPanel* panel = m_dialog->GetCameraPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), Video());
    const RECT r = m_surface->GetCellMap().GetCameraRect(1, 0);
    // A point inside camera 1's cell, near its top right corner.
    const QPoint at(r.right - 10, r.top + 6);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(Video()->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // The panel learns the layout from the surface's posted cell notice.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Sent again on every round of the wait, as a single move made before the cell notice
            // arrives could leave the panel hidden for good.
            QApplication::sendEvent(Video(), &move);
            return panel->isVisible();
        },
        5000));
    EXPECT_EQ(panel->GetCamera(), (CameraView{1, 0}));

    ASSERT_NE(Dome(), nullptr);
    for (DWORD set = 0; set < kDomeBindingSets; ++set)
        Dome()->ClearKeyBindings(set);
    Dome()->AddKeyBinding(0, VK_RIGHT, 0, kActionMoveHorizontal, 1.0);
    panel->OnCommand(IDC_CAMERA_PANEL_ZOOM);
    ASSERT_EQ(panel->GetMode(), CZemcCameraPanel::kModeZoom);
    // The zoomed part starts away from the left edge and leaves room to pan right; one Right key
    // moves its left edge by 100, from 1000 to 1100.
    const RECT zoom{1000, 1000, 3000, 3000};
    // The current parameters are read, changed and written back, so that only the zoom rectangle
    // differs.
    CCellViewParams p = m_surface->GetViewParams(1, 0);
    p.SetZoomRect(&zoom);
    m_surface->SetViewParams(1, 0, &p);
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Right);
    EXPECT_EQ(m_surface->GetViewParams(1, 0).GetZoomRect().left, 1100);
    // SetUp selected camera 2, but by now the selection is the panel's camera 1. Had the binding
    // run as well, it would have moved on from there.
    EXPECT_EQ(m_surface->GetSelectedCell(), (CameraView{1, 0})) << "the dome input's binding did not run";
    panel->EndMode();
    QTest::keyClick(panel, Qt::Key_Right);
    // Camera 1 ends the top row, so a step to the right continues with camera 2 at the start of
    // the bottom row.
    EXPECT_EQ(m_surface->GetSelectedCell(), (CameraView{2, 0})) << "outside the mode the binding runs";
}

} // namespace

namespace {

// A double click on the video area tells every connected server that the
// display is in use again: control message 36 and video message 11 with 1.
TEST_F(MainDlgRoutingTest, ADoubleClickTellsTheServersTheDisplayIsInUse)
{
    zem::sim::ServerConfig cfg;
    cfg.users[kSimOperator] = kSimPassword;
    cfg.cameras[0].present = true;
    zem::sim::SimServer server(cfg);
    ASSERT_TRUE(server.Start());
    CAppcCoreConnection* slot = m_holder->GetAppc()->GetCore()->GetNetwork()->GetConnection(0);
    slot->ConnectTo(SimServerRecord(server, "North"));
    // The login's own message 36 has gone out first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return slot->GetStatus()->GetState() == CConnectionStatus::kStateConnected &&
                   !server.Log().Find(Match::Msg(Channel::Control, 36)).empty();
        },
        30000));
    // Only messages logged after this mark count, which keeps the login's own message 36 from
    // passing for the double click's.
    const std::uint64_t mark = server.Log().LastSeq();
    // The layout is set again after connecting, so camera 1 has a cell to click whatever the login
    // did to the layouts.
    m_surface->SetLayout(3, CDisplayLayout(1, 0));
    m_surface->SelectLayout(3);
    QTest::mouseDClick(Video(), Qt::LeftButton, {}, CellCentre(1));
    auto arrived = [&](Channel channel, int type) {
        // The type alone is not enough: the message must also carry 1 as its first 32-bit value.
        for (const auto& r : server.Log().Find(Match::Msg(channel, type), mark))
            if (r.U32(0) == 1)
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived(Channel::Control, 36) && arrived(Channel::Video, 11); }, 30000));
    slot->Disconnect();
    server.Stop();
}

} // namespace

namespace {

// "Choose layout ( ask for a number )" bound to a key: the GUI module's number
// entry is asked only after the dome input has returned from the key, and
// its answer chooses the layout.
TEST_F(MainDlgRoutingTest, TheLayoutNumberIsAskedAfterTheDomeInputHasReturned)
{
    ASSERT_GT(m_modules.LoadFrom(std::string(kLibsDir) + "/", nullptr), 0);
    IGuiModuleScript* script = nullptr;
    // Takes the first loaded module that answers for the script interface.
    for (IDllBase* module : m_modules.GetModuleBase().Modules())
        if (!script && module)
            script = static_cast<IGuiModuleScript*>(module->GetInterface(&IID_IGuiModuleScript));
    ASSERT_NE(script, nullptr);
    auto log = [script] {
        char text[4096] = {};
        script->GetCallLog(text, sizeof text);
        return std::string(text);
    };
    // Queued before the key is pressed, so the number prompt is answered without anyone at the
    // screen.
    script->QueueAnswer("number", "5");
    ASSERT_NE(Dome(), nullptr);
    for (DWORD set = 0; set < kDomeBindingSets; ++set)
        Dome()->ClearKeyBindings(set);
    Dome()->AddKeyBinding(0, 'L', 0, kActionAskLayout, 1.0);
    const MSG down{nullptr, WM_KEYDOWN, 'L', 1, 0};
    EXPECT_TRUE(Dome()->PreTranslateInput(&down));
    EXPECT_EQ(log().find("number"), std::string::npos) << "not inside the dome input's call";
    // The switch to text mode happens inside the key call, while the prompt itself is still to
    // come. It runs from the event loop during the wait below, where the queued answer 5 selects
    // layout 5.
    EXPECT_EQ(Dome()->GetMode(), kDomeModeText);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_surface->GetCurrentLayoutIndex() == 5; }, 10000));
    EXPECT_NE(log().find("number 2"), std::string::npos) << log();
    EXPECT_EQ(Dome()->GetMode(), kDomeModeView) << "the mode before the prompt comes back";
}

} // namespace
