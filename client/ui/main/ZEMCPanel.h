#pragma once
// CZEMCPanel: the small picture panel in the top-right corner of the main
// window in Normal mode. It shows its background, the reseller's picture
// and, below them, three lines of status: the span and fill of the client's
// own media archive and the dome control input's mode. While the server of
// connection slot 0 reports a time limit for the connection, a countdown
// takes the text's place (on red in its last ten seconds).
//
// A reseller picture taller than 50 pixels leaves no room: the panel then
// shows no text at all.
//
// The archive is read on the first tick and then at most once a minute
// (the archive walks its index for it); the time limit every second.
// Connection slot 0 is the one reported, whichever servers are connected.
//
// GUI thread only: the selection and mode notices arrive as messages posted
// to the panel's hidden window; the connection's values are read through
// its locked getters.

#include "framework/NotifyWnd.h"
#include "platform/base/Types.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class CAppc;
class CConnectionStatus;
struct IClientArchive;

class CZEMCPanel : public QWidget, public CNotifyTarget2 {
    Q_OBJECT
public:
    static constexpr UINT kTimerId = 9999;
    static constexpr UINT kTimerMs = 1000;
    static constexpr UINT kMsgRefresh = WM_APP + 100;
    static constexpr UINT kMsgSelection = WM_APP + 101;
    static constexpr UINT kMsgModeChanged = WM_APP + 102;
    static constexpr DWORD kArchiveReadMs = 60000;
    static constexpr int kTallestPictureWithText = 50;
    static constexpr int kRightColumn = 63;
    static constexpr int kTop = 3;
    static constexpr int kRedBelowSeconds = 10;

    struct ArchiveReading {
        INT64 oldest = 0; // 100-ns units
        INT64 newest = 0;
        LONG percent = 0;
    };
    // false: no archive to read.
    using ArchiveReader = std::function<bool(ArchiveReading&)>;

    explicit CZEMCPanel(QWidget* parent = nullptr);
    ~CZEMCPanel() override;

    // Makes the panel a visible child of parent, as large as the bitmap,
    // in the desktop's top-right corner until the layout places it; takes
    // the archive, subscribes to the main surface's selection and the dome
    // input's mode, starts the one-second timer and runs it once.
    BOOL Create(CAppc* app, QWidget* parent, UINT bitmapId);
    void SetResellerPicture(const QImage& picture);

    // The timer's work (also on the selection and refresh notices).
    void OnTimerTick();
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The texts, as the panel draws them ("\r\n" between the lines).
    // Mode: 0 "[]", 1 "[view]", 2 "[ptz]", 3 "[text]", others empty.
    static std::string ModeText(DWORD mode);
    static std::string ArchiveText(INT64 oldest, INT64 newest, LONG percent, const std::string& mode);
    static std::string CountdownText(int seconds);

    // What the panel shows now.
    bool IsShowingTimeLeft() const { return m_showTimeLeft != 0; }
    bool IsTextShown() const;
    std::string GetText() const;
    bool IsTextOnRed() const;
    int GetArchiveReadCount() const { return m_archiveReads; }
    int GetPaintCount() const { return m_paints; }
    const QImage& GetBackground() const { return m_background; }

    // Seams: the archive, the tick clock (ms) and the local time (100 ns).
    void SetArchiveReader(ArchiveReader reader) { m_reader = std::move(reader); }
    void SetTickClock(std::function<DWORD()> clock) { m_tick = std::move(clock); }
    void SetLocalTimeClock(std::function<INT64()> clock) { m_now = std::move(clock); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CConnectionStatus* FirstConnection() const;
    DWORD DomeMode() const;
    void Unsubscribe();
    int TimeLeft() const;

    int m_showTimeLeft = 0;
    CAppc* m_app = nullptr;
    QWidget* m_parent = nullptr;
    QImage m_background;
    QImage m_resellerPicture;
    LONG m_percentOccupied = 0;
    INT64 m_oldestTime = 0;
    INT64 m_newestTime = 0;
    DWORD m_lastArchiveRead = 0;
    bool m_archiveRead = false;
    IClientArchive* m_archive = nullptr;
    int m_archiveReads = 0;
    int m_paints = 0;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
    bool m_subscribed = false;
    ArchiveReader m_reader;
    std::function<DWORD()> m_tick;
    std::function<INT64()> m_now;
};
