/*
 * Carries out the message box, tray and printing fakes on public containers that a test fills
 * beforehand and reads afterwards. Message box calls are logged and answered from a queue; tray
 * operations work on a map keyed by icon id and refuse unknown ids. Printing hands out a job that
 * shares its Document with the service, so pages and end state can still be read once the job is
 * gone.
 */
#include "platform/ui/FakeUiServices.h"

#include <algorithm>

int CFakeMessageBox::Show(QWidget*, const std::string& text, const std::string& caption, UINT type)
{
    calls.push_back(Call{text, caption, type});
    if (answers.empty())
        return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

bool CFakeTray::Add(UINT id, const QImage& icon, const std::string& tip, EventHandler onEvent)
{
    if (!available || icons.count(id))
        return false;
    icons[id] = Icon{icon, tip, std::move(onEvent)};
    return true;
}

bool CFakeTray::Modify(UINT id, const QImage& icon, const std::string& tip)
{
    auto it = icons.find(id);
    if (it == icons.end())
        return false;
    // A null picture keeps the present one, so the tip can be changed alone; the tip is replaced
    // even by an empty string.
    if (!icon.isNull())
        it->second.image = icon;
    it->second.tip = tip;
    return true;
}

bool CFakeTray::ShowBalloon(UINT id, const std::string& title, const std::string& text, UINT timeoutMs, int icon)
{
    if (!icons.count(id))
        return false;
    balloons.push_back(Balloon{id, title, text, timeoutMs, icon});
    return true;
}

bool CFakeTray::Click(UINT id, UINT mouseMessage)
{
    auto it = icons.find(id);
    if (it == icons.end())
        return false;
    if (it->second.handler)
        it->second.handler(id, mouseMessage);
    return true;
}

namespace {

class FakePrintJob final : public IPrintJob {
public:
    FakePrintJob(std::shared_ptr<CFakePrinting::Document> doc, SIZE size) : m_doc(std::move(doc)), m_size(size)
    {
        StartPage();
    }
    SIZE PageSize() const override { return m_size; }
    // The reference holds until a successful NewPage, End or Abort, which destroy the context;
    // after End or Abort there is none to return.
    CDrawContext& Context() override { return *m_context; }
    bool NewPage() override
    {
        if (m_doc->ended || m_doc->aborted)
            return false;
        StartPage();
        return true;
    }
    bool End() override
    {
        m_context.reset();
        m_doc->ended = true;
        return true;
    }
    void Abort() override
    {
        m_context.reset();
        m_doc->aborted = true;
    }
    ~FakePrintJob() override
    {
        // A job dropped without End counts as aborted; after an explicit Abort this merely repeats
        // it.
        if (!m_doc->ended)
            Abort();
    }

private:
    void StartPage()
    {
        // The old context goes before the new page is added, and the new one is bound to the
        // stored picture, since the local has been moved from.
        m_context.reset();
        QImage page(m_size.cx, m_size.cy, QImage::Format_RGB32);
        page.fill(Qt::white);
        m_doc->pages.push_back(std::move(page));
        m_context = std::make_unique<CDrawContext>(m_doc->pages.back());
    }

    std::shared_ptr<CFakePrinting::Document> m_doc;
    SIZE m_size;
    std::unique_ptr<CDrawContext> m_context;
};

}  // namespace

std::unique_ptr<IPrintJob> CFakePrinting::StartDoc(const std::string& printer, const std::string& docName,
                                                   bool landscape)
{
    if (std::find(printers.begin(), printers.end(), printer) == printers.end())
        return nullptr;
    auto doc = std::make_shared<Document>();
    doc->printer = printer;
    doc->name = docName;
    doc->landscape = landscape;
    documents.push_back(doc);
    // Landscape swaps the sides: 2480 x 3508 becomes 3508 x 2480.
    const SIZE size = landscape ? SIZE{pageSize.cy, pageSize.cx} : pageSize;
    return std::make_unique<FakePrintJob>(doc, size);
}
