#pragma once
// What the main menu and the cell menu read of the running client: the
// connections with their cameras, sound channels and outputs, the saved
// layouts, the surface of the window that opens a cell menu, the e-map
// extension's texts, and the machine's switches. One interface so the
// builders are tested against a table of states; CTreeMenuState reads the
// application tree. GUI thread only.

#include <QImage>

#include <string>
#include <vector>

class CAppc;
class CExtC;
class CDisplaySurface;
struct ILayoutPictures;

class IMenuState {
public:
    static constexpr int kConnections = 64;

    struct Channel {
        int index = 0; // 0..31 within the connection
        std::string name;
        bool on = false; // sound: being sent; output: switched on
    };
    struct SavedLayout {
        std::string name;
        int patternIndex = 0;
    };
    // Which text of the e-map extension.
    enum class ExtText { ExtraTool, EditSetting, ViewTool };

    virtual ~IMenuState() = default;

    // Empty for a connection slot without a server.
    virtual std::string GetServerName(int connection) = 0;
    virtual bool IsConnected(int connection) = 0;
    // The cameras, sound channels and outputs the server reports available,
    // in index order.
    virtual std::vector<Channel> GetCameras(int connection) = 0;
    virtual std::vector<Channel> GetSoundChannels(int connection) = 0;
    virtual std::vector<Channel> GetOutputs(int connection) = 0;
    // The network model's toggle option (sound switching is locked while set).
    virtual bool GetToggleOption() = 0;
    virtual std::vector<SavedLayout> GetSavedLayouts() = 0;
    virtual bool IsSpotMonitorEnabled() = 0;
    // Empty: no extension or the extension offers no such command.
    virtual std::string GetExtensionText(ExtText which) = 0;

    virtual bool IsTaskbarPresent() = 0;
    // "UPDATE_C.exe" lies in the program folder.
    virtual bool HasUpdateProgram() = 0;
    virtual std::string GetBrandingValue(const std::string& key) = 0;
    // Integer of section "ZEMC" of zure.ini.
    virtual int GetClientInt(const char* key, int defaultValue) = 0;

    // The surface of a window (null means the main one).
    virtual int GetLayoutCount(CDisplaySurface* surface) = 0;
    // Camera id (connection x 32 + camera) of the selected cell; -1 none.
    virtual int GetSelectedCamera(CDisplaySurface* surface) = 0;
    // Picture format 0..2 of that camera; -1 when the camera does not exist.
    virtual int GetPictureFormat(int camera) = 0;

    // Menu-style pictures: layout i of a surface, and the layout picture
    // service's picture p (null images when there is none).
    virtual QImage GetLayoutPicture(CDisplaySurface* surface, int layout) = 0;
    virtual int GetPatternPictureCount() = 0;
    virtual QImage GetPatternPicture(int index) = 0;
};

// The running client's state, read from the application tree. Pictures come
// from the GUI module's layout picture service when one is given.
class CTreeMenuState final : public IMenuState {
public:
    // The extension and the picture service may be null.
    CTreeMenuState(CAppc* app, CExtC* extension, ILayoutPictures* pictures = nullptr);

    std::string GetServerName(int connection) override;
    bool IsConnected(int connection) override;
    std::vector<Channel> GetCameras(int connection) override;
    std::vector<Channel> GetSoundChannels(int connection) override;
    std::vector<Channel> GetOutputs(int connection) override;
    bool GetToggleOption() override;
    std::vector<SavedLayout> GetSavedLayouts() override;
    bool IsSpotMonitorEnabled() override;
    std::string GetExtensionText(ExtText which) override;
    bool IsTaskbarPresent() override;
    bool HasUpdateProgram() override;
    std::string GetBrandingValue(const std::string& key) override;
    int GetClientInt(const char* key, int defaultValue) override;
    int GetLayoutCount(CDisplaySurface* surface) override;
    int GetSelectedCamera(CDisplaySurface* surface) override;
    int GetPictureFormat(int camera) override;
    QImage GetLayoutPicture(CDisplaySurface* surface, int layout) override;
    int GetPatternPictureCount() override;
    QImage GetPatternPicture(int index) override;

private:
    CDisplaySurface* Surface(CDisplaySurface* surface);

    CAppc* m_pApp;
    CExtC* m_pExtension;
    ILayoutPictures* m_pPictures;
};
