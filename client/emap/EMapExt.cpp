#include "client/emap/EMapExt.h"

#include "client/core/Appc.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/emap/EMapImplActionS.h"
#include "client/emap/EMapImplCenterS.h"
#include "framework/ResourceText.h"
#include "platform/ui/UiServices.h"

#include <atomic>
#include <mutex>

namespace EMAP {
namespace {

std::atomic<CEMapExt*> g_pExt{nullptr};
std::mutex g_factoryLock;
EMapViewFactory g_viewFactory;     // guarded by g_factoryLock
EMapEditorFactory g_editorFactory; // guarded by g_factoryLock
EMapDamagedFileNotice g_damagedNotice; // guarded by g_factoryLock

EMapViewFactory ViewFactory()
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    return g_viewFactory;
}

EMapEditorFactory EditorFactory()
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    return g_editorFactory;
}

EMapDamagedFileNotice DamagedNotice()
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    return g_damagedNotice;
}

} // namespace

void SetEMapDamagedFileNotice(EMapDamagedFileNotice notice)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_damagedNotice = std::move(notice);
}

void SetEMapViewFactory(EMapViewFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_viewFactory = std::move(factory);
}

void SetEMapEditorFactory(EMapEditorFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    g_editorFactory = std::move(factory);
}

CEMapExt* GetEMapExt()
{
    return g_pExt.load();
}

void InstallEMapExtension()
{
    SetAppcExtensionFactory([](CAppc* core) { return std::make_unique<CEMapExt>(core); });
}

CEMapExt::CEMapExt(CAppc* core) : m_pCore(core)
{
    g_pExt.store(this);
    m_pAction = std::make_unique<CEMapImplActionS>(core, *this);
    m_pCenter = std::make_unique<CEMapImplCenterS>(core, *this);
}

CEMapExt::~CEMapExt()
{
    CloseView(nullptr);
    m_pAction.reset();
    m_pCenter.reset();
    CEMapExt* self = this;
    g_pExt.compare_exchange_strong(self, nullptr);
}

void CEMapExt::Start()
{
    m_pAction->Start();
    m_pCenter->Start();
    m_doc.SetModel(&m_model);
    m_doc.SetActionSink(m_pAction.get());
    LoadMapFile(); // a missing file leaves the empty map
    m_doc.SetActive(TRUE);
}

void CEMapExt::LoadMapFile()
{
    const CEMapFiles::LoadResult result = m_files.LoadDocumentKeepingDamaged(m_doc);
    if (result.outcome != CEMapFiles::LoadOutcome::Damaged)
        return;
    if (EMapDamagedFileNotice notice = DamagedNotice())
        notice(m_files.MapFilePath(), result.keptAs);
}

void CEMapExt::Stop()
{
    m_doc.SetActive(FALSE);
    m_pAction->Stop();
    m_pCenter->Stop();
}

void CEMapExt::ShowView(QWidget* mainWindow)
{
    // The view lives under the program's main window: the one that shows it.
    if (mainWindow)
        m_pMainWindow = mainWindow;
    m_viewShown = true;
    CreateView(m_pMainWindow);
}

void CEMapExt::CloseView(QWidget*)
{
    // The main window is going: nothing may make a view under it again (a
    // settings set loaded by the disconnect that follows, an editor) until
    // a window shows the view anew.
    m_viewShown = false;
    m_pMainWindow = nullptr;
    DestroyView();
}

void CEMapExt::DestroyView()
{
    if (CDisplaySurface* surface = GetDisplaySurface())
        surface->SetEmbeddedWindow(nullptr);
    m_pView.reset();
}

void CEMapExt::CreateView(QWidget* parent)
{
    DestroyView();
    if (!m_viewShown)
        return;
    EMapViewFactory factory = ViewFactory();
    if (!factory)
        return;
    const int layout = m_settings.GetLayout();
    m_pView = factory(*this, parent, layout != -1 ? TRUE : FALSE);
    CDisplaySurface* surface = GetDisplaySurface();
    if (!surface)
        return;
    surface->SetEmbeddedWindow(m_pView && m_pView->IsChild() ? m_pView->GetEmbeddedWindow() : nullptr);
    surface->SetEmbeddedWindowLayout(layout);
}

void CEMapExt::ToggleView(QWidget*)
{
    if (m_pView && !m_pView->IsChild()) {
        if (m_pView->IsVisible())
            m_pView->Hide();
        else
            m_pView->Restore();
    }
    CDisplaySurface* surface = GetDisplaySurface();
    if (surface && surface->GetEmbeddedWindowLayout() != -1)
        surface->SelectLayout(surface->GetEmbeddedWindowLayout());
}

void CEMapExt::GetEditCommandCaption(std::string& out)
{
    LoadResourceText(out, emap_text::kEditCommand);
}

void CEMapExt::GetViewCommandCaption(std::string& out)
{
    LoadResourceText(out, emap_text::kViewCommand);
}

void CEMapExt::Edit(QWidget* parent)
{
    EMapEditorFactory editor = EditorFactory();
    if (!editor)
        return;
    CEMapDoc work;
    CEMapModel workModel;
    CEMapIfAction inert;
    work.CopyFrom(m_doc);

    // While the editor is open the live map shows no live states and its
    // clicks do nothing; the working copy shows the live states.
    m_doc.SetActive(FALSE);
    m_doc.SetModel(&workModel);
    m_doc.SetActionSink(&inert);
    m_doc.SetActive(TRUE);
    work.SetModel(&m_model);
    work.SetActionSink(m_pAction.get());
    work.SetActive(TRUE);

    const int result = editor(work, m_settings, m_files, m_pLayoutPictures, parent);

    work.SetActive(FALSE);
    m_doc.SetActive(FALSE);
    if (result == IDOK)
        m_doc.CopyFrom(work);
    m_doc.SetModel(&m_model);
    m_doc.SetActionSink(m_pAction.get());
    m_doc.SetActive(TRUE);
    // With the automatic map the edited map lives in memory only, until the
    // next rebuild or settings save.
    if (result == IDOK && !m_settings.GetAutomap()) {
        m_files.SaveDocument(work);
        m_files.DeleteUnreferenced(m_doc);
    }
    CreateView(parent);
}

void CEMapExt::LoadSettingsSet(int set)
{
    m_model.SetLoaded(1);
    m_files.SetFolder(set);
    m_exchange.SetFolder(set);
    const BOOL active = m_doc.IsActive();
    if (active)
        m_doc.SetActive(FALSE);
    // A set without an e-map file starts with an empty map: keeping the one
    // of the set loaded before would save it into this set next time.
    m_doc.Clear();
    LoadMapFile();
    if (active)
        m_doc.SetActive(TRUE);
    m_settings.Load(set);
    CreateView(m_pMainWindow);
}

void CEMapExt::SaveSettingsSet(int set)
{
    m_files.SetFolder(set);
    m_exchange.SetFolder(set);
    m_files.SaveDocument(m_doc);
    m_settings.Save(set);
}

void CEMapExt::ForgetSettingsSet(int set)
{
    // Through a store of its own: the stores in use stay on their set.
    CEMapFiles files;
    files.SetFolder(set);
    files.DeleteAll();
}

std::unique_ptr<CExtIfSocket2> CEMapExt::CreateChannel(int connection, CSocketControl* owner)
{
    return std::make_unique<CEMapImplSocketC>(connection, owner, &m_exchange);
}

void CEMapExt::SendToServer(int connection, DWORD type, const void* data, int length)
{
    CAppcCoreConnection* slot = m_pCore ? m_pCore->GetCore()->GetNetwork()->GetConnection(connection) : nullptr;
    if (slot)
        slot->GetControlBuffer().Append(static_cast<LONG>(type), data, length);
}

CDisplaySurface* CEMapExt::GetDisplaySurface() const
{
    if (m_pSurface || !m_pCore)
        return m_pSurface;
    CAppcGui* gui = m_pCore->GetGui();
    if (!gui)
        return nullptr;
    if (CDisplaySurface* surface = gui->GetDisplay() ? gui->GetDisplay()->GetSurface() : nullptr)
        return surface;
    return gui->GetSurface(0);
}

} // namespace EMAP
