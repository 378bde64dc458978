#pragma once
// What the control tests need of a running program: the theme colour table
// as the program fills it at start-up, the program's own texts and icons,
// and fakes of the beeps and dialogs. Each fixture installs them for one
// test and puts everything back afterwards.

#include "controls/BaseDialog.h"
#include "controls/Theme.h"
#include "controls/testing/ProgramTheme.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/NotifyHeader.h"
#include "platform/msg/Window.h"
#include "platform/ui/FakeUiServices.h"
#include "platform/ui/ResourceModule.h"

#include <QApplication>
#include <QImage>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A message-only window of the GUI thread that keeps what is posted to it.
class CPostedMessages {
public:
    CPostedMessages() : m_hwnd(CreateMessageWindow(&DefWindowProc)) {}
    ~CPostedMessages()
    {
        if (m_hwnd)
            DestroyWindow(m_hwnd);
    }
    HWND Hwnd() const { return m_hwnd; }
    // Everything posted to the window since the last call, in order.
    std::vector<MSG> Take()
    {
        std::vector<MSG> out;
        MSG msg;
        while (PeekMessage(&msg, m_hwnd, 0, 0, PM_REMOVE))
            out.push_back(msg);
        return out;
    }

private:
    HWND m_hwnd;
};

// A dialog that records every message its message window receives (a
// WM_NOTIFY with a copy of its header) and answers `answer`.
class CProbeDialog : public CBaseDialog {
public:
    using CBaseDialog::CBaseDialog;
    struct Received {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        NMHDR notify{};
        bool onGuiThread = false;
    };
    std::vector<Received> received;
    LRESULT answer = 0;
    // Called after each message is recorded (to look at the sender's state).
    std::function<void(const Received&)> onMessage;

    // Only the messages with that number, in order.
    std::vector<Received> Of(UINT message) const
    {
        std::vector<Received> out;
        for (const Received& r : received)
            if (r.message == message)
                out.push_back(r);
        return out;
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        Received r{message, wParam, lParam, {}, QThread::currentThread() == qApp->thread()};
        if (message == WM_NOTIFY && lParam)
            r.notify = *reinterpret_cast<const NMHDR*>(lParam);
        received.push_back(r);
        if (onMessage)
            onMessage(r);
        return answer;
    }
};

inline QImage SolidIcon(int size, QRgb colour)
{
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(colour);
    return icon;
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetThemeColorTable(kProgramTheme);
        auto program = std::make_shared<CResourceModule>("test program");
        program->AddString(451, "Yes");
        program->AddString(452, "No");
        program->AddString(453, "Cancel");
        program->AddString(454, "OK");
        program->AddString(50000, "ZEM-C");
        program->AddString(50002, "ZEMORA CLIENT");
        program->AddIcon("#133", SolidIcon(16, qRgb(255, 149, 107)));
        SetProgramResources(program);
        SetResourceModule(nullptr);
        m_services = m_fakes.Install();
    }
    void TearDown() override
    {
        m_services.reset();
        SetResourceModule(nullptr);
        SetProgramResources(nullptr);
        SetThemeColorTable(ThemeColorTable{});
    }

    CFakeUiServices m_fakes;

private:
    std::unique_ptr<CScopedUiServices> m_services;
};

// The widget's current look, as a picture (offscreen rendering).
inline QImage Grab(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}
inline COLORREF PixelAt(const QImage& image, int x, int y)
{
    return FromQRgb(image.pixel(x, y));
}
