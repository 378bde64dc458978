#pragma once
// The e-map extension of the client: it owns every part of the e-map (the
// live document, the live model and its pop-up list, the file store, the
// window settings, the exchange store, the state centre, the action object
// and the view) and is the program's CExtC.
//
// The view and the editor are windows of the user interface: they come from
// factories the user interface installs (SetEMapViewFactory,
// SetEMapEditorFactory). Without them no view is made and Edit does nothing.
//
// One instance per program (GetEMapExt names it while it lives). Everything
// runs on the GUI thread, except CreateChannel, which a control socket calls
// on its own thread and which only makes the channel object.

#include "client/core/ExtC.h"
#include "client/display/DisplaySurface.h"
#include "client/emap/EMapDoc.h"
#include "client/emap/EMapExchange.h"
#include "client/emap/EMapFiles.h"
#include "client/emap/EMapIfAction.h"
#include "client/emap/EMapModel.h"
#include "client/emap/EMapWndSettings.h"

#include <functional>
#include <memory>
#include <string>

class CAppc;
class CResourceModule;
class QWidget;

namespace EMAP {

class CEMapExt;
// Opaque to the e-map: handed to the editor as the program supplies it.
class IEMapLayoutPictures;

// The e-map view window as the extension drives it.
class IEMapView {
public:
    virtual ~IEMapView() = default;
    // A child embedded in the video display (else a free-standing window).
    virtual BOOL IsChild() const = 0;
    virtual BOOL IsVisible() const = 0;
    virtual void Hide() = 0;
    virtual void Restore() = 0;
    // For an embedded view: places it over the cells of its layout.
    virtual CDisplaySurface::EmbeddedWindow GetEmbeddedWindow() = 0;
};

// Makes the view under parent; embedded when the settings' layout is not -1.
using EMapViewFactory = std::function<std::unique_ptr<IEMapView>(CEMapExt& ext, QWidget* parent, BOOL embedded)>;
// Runs the editor modally on the working document; IDOK or another result.
using EMapEditorFactory = std::function<int(CEMapDoc& work, CEMapWndSettings& settings, CEMapFiles& files,
                                            IEMapLayoutPictures* pictures, QWidget* parent)>;
void SetEMapViewFactory(EMapViewFactory factory);
void SetEMapEditorFactory(EMapEditorFactory factory);
// Tells the operator, once, that the e-map file at path could not be read,
// where it was kept (empty when it could not be moved) and that the e-map
// starts empty. The program installs it; without it the log line is all.
using EMapDamagedFileNotice = std::function<void(const std::string& path, const std::string& keptAs)>;
void SetEMapDamagedFileNotice(EMapDamagedFileNotice notice);

// The e-map's texts (the program's string table has them in English).
namespace emap_text {
inline constexpr UINT kNoSignal = 11310;
inline constexpr UINT kOff = 11315;
inline constexpr UINT kOn = 11316;
inline constexpr UINT kEditCommand = 11510;
inline constexpr UINT kViewCommand = 11511;
} // namespace emap_text

// Adds the e-map's English texts to a program's resource table.
void AddEMapTexts(CResourceModule& module);

class CEMapExt : public CExtC {
public:
    explicit CEMapExt(CAppc* core);
    ~CEMapExt() override;

    void Start() override;
    void Stop() override;
    void ShowView(QWidget* mainWindow) override;
    void CloseView(QWidget* mainWindow) override;
    void GetEditCommandCaption(std::string& out) override;
    void GetViewCommandCaption(std::string& out) override;
    void Edit(QWidget* parent) override;
    void ToggleView(QWidget* mainWindow) override;
    void LoadSettingsSet(int set) override;
    BOOL LoadDefaultSettings() override { return TRUE; }
    void SaveSettingsSet(int set) override;
    BOOL SaveDefaultSettings() override { return TRUE; }
    void ForgetSettingsSet(int set) override;
    std::unique_ptr<CExtIfSocket2> CreateChannel(int connection, CSocketControl* owner) override;

    // Appends the message to the control send queue of the connection slot;
    // nothing for a slot that does not exist.
    void SendToServer(int connection, DWORD type, const void* data, int length);

    CAppc* GetCore() const { return m_pCore; }
    CEMapDoc& GetDocument() { return m_doc; }
    CEMapModel& GetModel() { return m_model; }
    CEMapPopupList& GetPopupList() { return m_popups; }
    CEMapFiles& GetFiles() { return m_files; }
    CEMapWndSettings& GetSettings() { return m_settings; }
    CEMapExchange& GetExchange() { return m_exchange; }
    CEMapIfCenter* GetCenter() { return m_pCenter.get(); }
    CEMapIfAction* GetAction() { return m_pAction.get(); }
    IEMapView* GetView() { return m_pView.get(); }

    // The display surface the view embeds in and camera clicks act on: the
    // one given here, else the main window's.
    void SetDisplaySurface(CDisplaySurface* surface) { m_pSurface = surface; }
    CDisplaySurface* GetDisplaySurface() const;
    void SetLayoutPictures(IEMapLayoutPictures* pictures) { m_pLayoutPictures = pictures; }

    // Whether a view is wanted: from ShowView until CloseView. Only then do
    // a loaded settings set and the editor make the view again.
    bool IsViewShown() const { return m_viewShown; }

private:
    // Loads the current set's e-map file into the (inactive) document; a
    // damaged one is kept aside and reported.
    void LoadMapFile();
    // Closes any view and, while the view is shown, makes it under parent.
    void CreateView(QWidget* parent);
    void DestroyView();

    CEMapDoc m_doc;
    CEMapModel m_model;
    CEMapPopupList m_popups;
    CEMapFiles m_files;
    CEMapWndSettings m_settings;
    CEMapExchange m_exchange;
    std::unique_ptr<CEMapIfCenter> m_pCenter;
    std::unique_ptr<CEMapIfAction> m_pAction;
    std::unique_ptr<IEMapView> m_pView;
    CAppc* m_pCore;
    QWidget* m_pMainWindow = nullptr;
    bool m_viewShown = false;
    CDisplaySurface* m_pSurface = nullptr;
    IEMapLayoutPictures* m_pLayoutPictures = nullptr;
};

// The one extension while it lives, else null.
CEMapExt* GetEMapExt();
// Makes the program's holder create the e-map as its extension.
void InstallEMapExtension();

} // namespace EMAP
