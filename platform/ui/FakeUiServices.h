#pragma once
// Fakes of the UI services for tests: they record what the program asked for
// and answer what the test scripted, without opening a window, beeping or
// printing. Install them for a test's scope with Install().

#include "platform/ui/UiServices.h"

#include <deque>
#include <map>

class CFakeMessageBox final : public IMessageBoxService {
public:
    struct Call {
        std::string text, caption;
        UINT type = 0;
    };
    std::vector<Call> calls;
    std::deque<int> answers;  // next answers; IDOK when empty
    int Show(QWidget*, const std::string& text, const std::string& caption, UINT type) override;
};

class CFakeBeep final : public IBeepService {
public:
    std::vector<UINT> beeps;
    void Beep(UINT type) override { beeps.push_back(type); }
};

class CFakeDialogs final : public ICommonDialogs {
public:
    std::optional<std::string> folder, openFile, saveFile, printer;  // nullopt = cancelled
    int calls = 0;
    std::optional<std::string> BrowseForFolder(QWidget*, const std::string&, const std::string&) override
    {
        ++calls;
        return folder;
    }
    std::optional<std::string> OpenFileName(QWidget*, const std::string&, const std::string&, const std::string&) override
    {
        ++calls;
        return openFile;
    }
    std::optional<std::string> SaveFileName(QWidget*, const std::string&, const std::string&, const std::string&) override
    {
        ++calls;
        return saveFile;
    }
    std::optional<std::string> ChoosePrinter(QWidget*, const std::string&) override
    {
        ++calls;
        return printer;
    }
};

class CFakeTray final : public ITrayService {
public:
    struct Icon {
        QImage image;
        std::string tip;
        EventHandler handler;
    };
    struct Balloon {
        UINT id;
        std::string title, text;
        UINT timeoutMs;
        int icon;
    };
    bool available = true;
    std::map<UINT, Icon> icons;
    std::vector<Balloon> balloons;
    bool IsAvailable() override { return available; }
    bool Add(UINT id, const QImage& icon, const std::string& tip, EventHandler onEvent) override;
    bool Modify(UINT id, const QImage& icon, const std::string& tip) override;
    bool ShowBalloon(UINT id, const std::string& title, const std::string& text, UINT timeoutMs, int icon) override;
    bool Remove(UINT id) override { return icons.erase(id) > 0; }
    // Simulates a mouse message on the icon; false when there is no such icon.
    bool Click(UINT id, UINT mouseMessage);
};

class CFakeMonitors final : public IMonitorService {
public:
    std::vector<MonitorInfo> monitors{MonitorInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, "FAKE1"}};
    std::vector<MonitorInfo> Monitors() override { return monitors; }
};

// Prints into pictures of the page size, one per page.
class CFakePrinting final : public IPrintService {
public:
    std::vector<std::string> printers{"Fake Printer"};
    SIZE pageSize{2480, 3508};  // A4 at 300 dpi
    struct Document {
        std::string printer, name;
        bool landscape = false;
        bool ended = false, aborted = false;
        std::deque<QImage> pages;  // a deque: a page stays in place while it is drawn
    };
    std::vector<std::shared_ptr<Document>> documents;
    std::vector<std::string> Printers() override { return printers; }
    std::string DefaultPrinter() override { return printers.empty() ? std::string() : printers.front(); }
    std::unique_ptr<IPrintJob> StartDoc(const std::string& printer, const std::string& docName,
                                        bool landscape) override;
};

class CFakeUiServices {
public:
    CFakeMessageBox messageBox;
    CFakeBeep beep;
    CFakeDialogs dialogs;
    CFakeTray tray;
    CFakeMonitors monitors;
    CFakePrinting printing;

    // Installs every fake until the returned guard ends.
    [[nodiscard]] std::unique_ptr<CScopedUiServices> Install()
    {
        return std::make_unique<CScopedUiServices>(
            UiServices{&messageBox, &beep, &dialogs, &tray, &monitors, &printing});
    }
};
