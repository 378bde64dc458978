/*
 * Builds the menu bar and the video cell pop-up as plain item trees, starting each time from a
 * full template and then inserting, renaming, marking or deleting entries by the live state.
 * Pop-ups are found by position and single commands by id, so the templates and the position
 * constants must agree. Pictures are fetched once in the constructors and looked up by index
 * during a build. The bar is handed to a view, while the cell pop-up is shown as a QMenu that
 * yields the chosen id.
 */
#include "client/ui/main/MainMenu.h"

#include "client/ui/main/MenuState.h"
#include "client/ui/main/QtMenu.h"
#include "framework/ResourceText.h"

#include <QMenu>

#include <cstdio>

namespace {

using Item = CMenuItem;

Item Cmd(UINT id, const char* text) { return Item::Command(id, text); }
Item Sep() { return Item::Separator(); }

// Positions in the cell menu's pop-up.
constexpr size_t kCellSetCamera = 2;
// Positions count from 0 and include separators, so inserting an entry into the template means
// adjusting the constants behind it.
constexpr size_t kCellSound = 3;
constexpr size_t kCellOutputs = 4;
constexpr size_t kCellDisplayMode = 6;
constexpr size_t kCellLayout = 7;
constexpr size_t kCellAspect = 9;
// Positions in the menu bar and in its "Tools" pop-up.
constexpr size_t kBarLayout = 1;
constexpr size_t kBarTools = 2;
constexpr size_t kBarSettings = 3;
constexpr size_t kBarHelp = 4;
constexpr size_t kToolsRemoteArchives = 3;

std::string PlaceholderName(const char* prefix, int n)
{
    // Room for 15 characters and the terminator; snprintf cuts off anything longer.
    char text[16];
    std::snprintf(text, sizeof text, prefix, n);
    return text;
}

// 64 pop-ups "SERVER1".."SERVER16" four times, each with one placeholder.
Item ConnectionPlaceholders(const char* text)
{
    Item popup = Item::Popup(text);
    for (int c = 0; c < IMenuState::kConnections; ++c)
        popup.children.push_back(Item::Popup(PlaceholderName("SERVER%d", c % 16 + 1), {Cmd(0, "-")}));
    return popup;
}

// The index is 0-based and shown 1-based: index 0 with the name "Gate" gives the resource text
// followed by "1 Gate".
std::string NumberedText(UINT textId, int index, const std::string& name)
{
    return LoadResourceText(textId) + std::to_string(index + 1) + " " + name;
}

// The walk over a connection pop-up of the cell menu, from the last
// connection down so that a deleted placeholder leaves the positions of the
// ones still to come unchanged.
template <typename Fill>
void FillConnections(Item& popup, IMenuState& state, Fill fill)
{
    for (int c = IMenuState::kConnections - 1; c >= 0; --c) {
        // A pop-up with fewer entries than there are connections is filled as far as it goes.
        if (static_cast<size_t>(c) >= popup.children.size())
            continue;
        const auto name = state.GetServerName(c);
        if (name.empty()) {
            // Connections without a server name vanish. Erasing entry 5 moves 6 and above, which
            // are already done, and leaves 0 to 4 in place.
            popup.children.erase(popup.children.begin() + c);
            continue;
        }
        Item& entry = popup.children[static_cast<size_t>(c)];
        entry.text = name;
        if (!state.IsConnected(c)) {
            // A named but unconnected server stays visible and disabled, and its placeholder child
            // is kept because fill is not run.
            entry.enabled = false;
            continue;
        }
        // Removes the "-" placeholder before the real entries go in.
        entry.children.clear();
        fill(entry, c);
    }
}

// Marks the entry with this id; a menu that lacks the id is left unchanged.
void Check(std::vector<Item>& items, UINT id, bool checked = true)
{
    if (auto* item = FindMenuItem(items, id))
        item->checked = checked;
}

} // namespace

// The order here is what kBarLayout to kBarHelp and kToolsRemoteArchives index: "Layout" is 1 on
// the bar, and "Remote archives" is 3 inside "Tools", after two commands and a separator.
std::vector<CMenuItem> LoadMainMenuTemplate()
{
    Item remote = Item::Popup("Remote archives");
    // One entry per connection, with the connection added to the id: connection 17 gets 49017 and
    // the provisional text "SERVER01". MakeMenu later renames or deletes it.
    for (int c = 0; c < IMenuState::kConnections; ++c)
        remote.children.push_back(Cmd(MenuId::kRemoteArchive + c, PlaceholderName("SERVER%02d", c % 16).c_str()));
    return {
        Item::Popup("Program", {Cmd(32773, "Minimize\tCtrl+M"), Sep(), Cmd(32849, "Connect ...\tCtrl+C"),
                                Cmd(32846, "Disconnect"), Sep(), Cmd(32774, "Exit\tCtrl+X")}),
        Item::Popup("Layout", {Sep(), Sep(), Cmd(32853, "  Layout manager ...")}),
        Item::Popup("Tools", {Cmd(32812, "Address book ..."), Cmd(32856, "Connection list ..."), Sep(),
                              remote, Cmd(32837, "Local archives \tCtrl+A"), Cmd(32838, "Archives from path ..."),
                              Sep(), Cmd(33007, "Watch alarm inputs"), Cmd(33098, "Browse photos"),
                              Cmd(32845, "Server events "), Cmd(32808, "Dome panel \tCtrl+D"),
                              Cmd(33083, "extension 1"), Cmd(33085, "extension 2"), Sep(),
                              Cmd(32848, "Volume control ...\tCtrl+V"), Cmd(33089, "Program update ..."),
                              Cmd(33099, "Synoptic table ...")}),
        Item::Popup("Settings", {Cmd(32804, "Camera and motion ..."), Cmd(32803, "Archive storage ..."),
                                 Cmd(32811, "Dome control ..."), Cmd(32841, "Alarm inputs ..."),
                                 Cmd(32844, "Server events ..."), Cmd(33055, "Program settings ..."),
                                 Cmd(33086, "extension"), Sep(), Cmd(33004, "Output buttons ..."),
                                 Cmd(33003, "Input buttons ..."), Sep(), Cmd(32854, "Save settings")}),
        Item::Popup("Help", {Cmd(33059, "Help ...\tCtrl+H"), Cmd(32893, "About ...")}),
    };
}

CMenuItem LoadCellMenuTemplate()
{
    return Item::Popup(
        "", {Cmd(32835, "Connect ...\tCtrl+C"), Sep(), ConnectionPlaceholders("Set camera"),
             ConnectionPlaceholders("Sound channel"), ConnectionPlaceholders("Output switch"), Sep(),
             Item::Popup("Display mode",
                         {Cmd(32792, "Normal\tCtrl+N"), Cmd(32793, "Fullscreen\tCtrl+F"), Cmd(32794, "Preview\tCtrl+P"),
                          Sep(), Cmd(32795, "Stay on top\tCtrl+T"), Cmd(32824, "Show menu\tCtrl+U"), Sep(),
                          Cmd(33094, "Hide buttons"), Cmd(33095, "Small buttons"), Cmd(33096, "Large buttons"), Sep(),
                          Cmd(33101, "Show tool buttons")}),
             Item::Popup("Layout", {Sep(), Cmd(22000, "Camera pop-up")}), Sep(),
             Item::Popup("Adjust image aspect ratio",
                         {Cmd(34003, "Default aspect ratio"), Cmd(34004, "Add horizontal black stripes"),
                          Cmd(34005, "Add vertical black stripes")}),
             Cmd(32791, "Snapshot ...\tCtrl+S"), Cmd(32892, "Verify watermark ..."), Sep(), Cmd(33045, "Disconnect"),
             Sep(), Cmd(32836, "Exit\tCtrl+X")});
}

// ---------------------------------------------------------------- CMainMenu

CMainMenu::CMainMenu(IMenuState* state) : m_pState(state)
{
    const int layouts = m_pState->GetLayoutCount(nullptr);
    for (int i = 0; i < layouts; ++i)
        m_layoutPictures.push_back(m_pState->GetLayoutPicture(nullptr, i));
    const int patterns = m_pState->GetPatternPictureCount();
    for (int p = 0; p < patterns; ++p)
        m_patternPictures.push_back(m_pState->GetPatternPicture(p));
}

void CMainMenu::SetShown(BOOL shown)
{
    // Compares truth values, so any nonzero BOOL counts as shown. Asking for the present state
    // rebuilds nothing; call Build to refresh a bar that is already visible.
    if ((shown != FALSE) == (m_shown != FALSE))
        return;
    m_shown = shown ? TRUE : FALSE;
    Build();
}

void CMainMenu::ToggleShown()
{
    m_shown = m_shown ? FALSE : TRUE;
    Build();
}

void CMainMenu::Build()
{
    // The shown flag is kept even without a window, so a Build after SetWindow catches up with
    // earlier SetShown calls.
    if (!m_pView)
        return;
    if (m_shown)
        m_menu = MakeMenu();
    else
        m_menu.clear();
    // The view receives the address of m_menu, whose contents the next Build replaces.
    m_pView->SetMenu(m_shown ? &m_menu : nullptr);
}

std::vector<CMenuItem> CMainMenu::MakeMenu()
{
    // Works on a copy, so entries deleted for one state are back when the next build starts.
    auto bar = m_template;
    IMenuState& state = *m_pState;

    // About: on the bar itself when the help pop-up is missing, else in it.
    CMenuItem* help = MenuPopupAt(bar, kBarHelp);
    if (!help) {
        bar.push_back(Cmd(MenuId::kAbout, "About"));
    } else if (auto* about = FindMenuItem(help->children, MenuId::kAbout)) {
        about->enabled = true;
    } else {
        help->children.push_back(Cmd(MenuId::kAbout, "About"));
    }
    // Either the branding value or a client setting of 0 removes the help command; when the
    // setting is absent, the default of 1 keeps it. The About entry is not affected.
    if (state.GetBrandingValue("help") == "no" || state.GetClientInt("menu_about_help", 1) == 0)
        DeleteMenuItem(bar, MenuId::kHelp);

    if (auto* layout = MenuPopupAt(bar, kBarLayout)) {
        auto& items = layout->children;
        // at is the insertion point and moves on with each new entry. With two connected servers
        // they take 0 and 1, the first separator is then at 2, and saved layouts start at 3,
        // before the second separator.
        size_t at = 0;
        for (int c = 0; c < IMenuState::kConnections; ++c) {
            if (!state.IsConnected(c))
                continue;
            Item entry = Cmd(MenuId::kConnectionLayout + c, ("  " + state.GetServerName(c)).c_str());
            // All connection entries share the picture of layout 0.
            if (!m_layoutPictures.empty())
                entry.picture = m_layoutPictures[0];
            // The clamp to the current size keeps the insertion valid when a replaced template has
            // fewer entries than expected.
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(at++, items.size())), entry);
        }
        ++at; // past the first separator
        const auto saved = state.GetSavedLayouts();
        // The limit of 100 keeps the ids within 51200 to 51299.
        for (size_t k = 0; k < saved.size() && k < kMaxSavedLayouts; ++k) {
            Item entry = Cmd(MenuId::kSavedLayout + static_cast<UINT>(k), ("  " + saved[k].name).c_str());
            const int pattern = saved[k].patternIndex;
            // A pattern index outside the pictures loaded at construction leaves the entry without
            // a picture.
            if (pattern >= 0 && static_cast<size_t>(pattern) < m_patternPictures.size())
                entry.picture = m_patternPictures[static_cast<size_t>(pattern)];
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(at++, items.size())), entry);
        }
    }

    // An extension entry exists only while the state supplies a text for it; an empty text deletes
    // it.
    auto setOrDelete = [&](UINT id, IMenuState::ExtText which) {
        const auto text = state.GetExtensionText(which);
        if (text.empty())
            DeleteMenuItem(bar, id);
        else if (auto* item = FindMenuItem(bar, id))
            item->text = text;
    };
    if (MenuPopupAt(bar, kBarSettings))
        setOrDelete(MenuId::kExtEdit, IMenuState::ExtText::EditSetting);

    if (auto* tools = MenuPopupAt(bar, kBarTools)) {
        // Fetched by position before the extension entries of this pop-up are deleted.
        if (auto* remote = MenuPopupAt(tools->children, kToolsRemoteArchives)) {
            for (int c = 0; c < IMenuState::kConnections; ++c) {
                const auto name = state.GetServerName(c);
                if (name.empty()) {
                    // Deletion goes by id here, so counting upwards is fine, unlike in
                    // FillConnections, which works by position.
                    DeleteMenuItem(remote->children, MenuId::kRemoteArchive + c);
                } else if (auto* item = FindMenuItem(remote->children, MenuId::kRemoteArchive + c)) {
                    item->text = name;
                    item->enabled = state.IsConnected(c);
                }
            }
        }
        setOrDelete(MenuId::kExtExtraTool, IMenuState::ExtText::ExtraTool);
        setOrDelete(MenuId::kExtViewTool, IMenuState::ExtText::ViewTool);
    }

    if (!state.IsTaskbarPresent())
        DeleteMenuItem(bar, MenuId::kMinimize);
    if (!state.HasUpdateProgram())
        DeleteMenuItem(bar, MenuId::kProgramUpdate);
    // Runs last so that the inserted connection and saved layout entries pass through the filter
    // too. Without a filter nothing is grayed here.
    if (m_enabled)
        GrayMenuItems(bar, m_enabled);
    return bar;
}

// ------------------------------------------------------------ CVideoCellMenu

CVideoCellMenu::CVideoCellMenu(IMenuState* state, CDisplaySurface* surface) : m_pState(state), m_pSurface(surface)
{
    const int layouts = m_pState->GetLayoutCount(surface);
    for (int i = 0; i < layouts; ++i)
        m_layoutPictures.push_back(m_pState->GetLayoutPicture(surface, i));
}

CMenuItem CVideoCellMenu::Build()
{
    Item menu = LoadCellMenuTemplate();
    IMenuState& state = *m_pState;
    auto& items = menu.children;

    if (auto* layout = MenuPopupAt(items, kCellLayout)) {
        const int count = state.GetLayoutCount(m_pSurface);
        if (count > 2) {
            // Layouts 0 and 1 are not listed. Layout 2 becomes "L1" with id 51102 at position 0,
            // layout 3 becomes "L2" at position 1, and so on ahead of the template's own entries.
            for (int i = 2; i < count; ++i) {
                Item entry = Cmd(MenuId::kSurfaceLayout + i, ("L" + std::to_string(i - 1)).c_str());
                if (static_cast<size_t>(i) < m_layoutPictures.size())
                    entry.picture = m_layoutPictures[static_cast<size_t>(i)];
                layout->children.insert(layout->children.begin() + (i - 2), entry);
            }
        }
        Check(layout->children, MenuId::kCameraPopup, state.IsSpotMonitorEnabled());
    }

    if (auto* mode = MenuPopupAt(items, kCellDisplayMode)) {
        // The three mode ids are consecutive, so mode 1 marks 32793, Fullscreen. A mode outside 0
        // to 2 marks none.
        if (m_mode >= 0 && m_mode <= 2)
            Check(mode->children, MenuId::kModeNormal + static_cast<UINT>(m_mode));
        if (!state.IsTaskbarPresent())
            DeleteMenuItem(mode->children, MenuId::kModePreview);
        Check(mode->children, MenuId::kStayOnTop, m_onTop != FALSE);
        Check(mode->children, MenuId::kShowMenu, m_menuShown != FALSE);
    }

    // The same camera id marks the camera entry and later selects the picture format.
    const int selected = state.GetSelectedCamera(m_pSurface);
    if (auto* cameras = MenuPopupAt(items, kCellSetCamera)) {
        FillConnections(*cameras, state, [&](Item& entry, int c) {
            for (const auto& camera : state.GetCameras(c)) {
                // Each connection has a block of 32 ids: connection 2, camera index 5 gives 69 and
                // the command 58069. The scheme is unique only while indexes stay below 32.
                const int id = c * 32 + camera.index;
                Item item = Cmd(MenuId::kSetCamera + id, NumberedText(IDS_MENU_CAM, camera.index, camera.name).c_str());
                item.checked = id == selected;
                entry.children.push_back(std::move(item));
            }
        });
    }
    if (auto* sound = MenuPopupAt(items, kCellSound)) {
        const bool locked = state.GetToggleOption();
        FillConnections(*sound, state, [&](Item& entry, int c) {
            for (const auto& channel : state.GetSoundChannels(c)) {
                Item item = Cmd(MenuId::kSoundChannel + c * 32 + channel.index,
                                NumberedText(IDS_MENU_SND, channel.index, channel.name).c_str());
                item.checked = channel.on;
                // The option disables all channels at once, but their check marks still show which
                // are on.
                item.enabled = !locked;
                entry.children.push_back(std::move(item));
            }
        });
    }
    if (auto* outputs = MenuPopupAt(items, kCellOutputs)) {
        FillConnections(*outputs, state, [&](Item& entry, int c) {
            for (const auto& output : state.GetOutputs(c)) {
                // Uses the same blocks of 32: connection 1, output index 3 gives 55035.
                Item item = Cmd(MenuId::kOutputSwitch + c * 32 + output.index,
                                NumberedText(IDS_MENU_OUT, output.index, output.name).c_str());
                item.checked = output.on;
                entry.children.push_back(std::move(item));
            }
        });
    }

    // The snapshot entry is found by id: a translated menu may place it
    // anywhere, and it stays whenever the switch allows it.
    if (state.GetClientInt("snapshot", 1) == 0)
        DeleteMenuItem(items, MenuId::kSnapshot);
    // Taken out whatever the state, so this pop-up does not offer the command.
    DeleteMenuItem(items, MenuId::kVerifyWatermark);

    if (auto* aspect = MenuPopupAt(items, kCellAspect)) {
        // Formats 0 to 2 map to consecutive ids, so 2 marks 34005, the vertical stripes. Both -1
        // and 0 mark the default entry, and other values mark nothing.
        const int format = state.GetPictureFormat(selected);
        if (format == -1)
            Check(aspect->children, MenuId::kAspectDefault);
        else if (format >= 0 && format <= 2)
            Check(aspect->children, MenuId::kAspectDefault + static_cast<UINT>(format));
    }
    return menu;
}

// Only reports the choice; carrying out the command is left to the caller.
UINT CVideoCellMenu::Track(QWidget* owner, int x, int y)
{
    const Item menu = Build();
    QMenu popup(owner);
    UINT chosen = 0;
    FillQMenu(&popup, menu.children, [&chosen](UINT id) { chosen = id; });
    // exec blocks until the pop-up closes, so the callback's reference to chosen stays valid and
    // the result is final on return.
    popup.exec(QPoint(x, y));
    return chosen;
}
