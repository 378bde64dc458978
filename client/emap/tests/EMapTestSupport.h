/*
 * Lets a test see what e-map code sends out and build its input in a few lines. Code under test
 * gets a RecordingWindow's handle or a RecordingAction, and the test then compares the recorded
 * list with the expected one; posted messages reach that list only once Pump has run. AddObject
 * and AddNode give the new child to its parent and return a plain pointer, good only while the
 * parent keeps the child. Bytes and StreamOf turn a document into bytes and bytes into a readable
 * stream.
 */
#pragma once
// Helpers of the e-map tests: a message-only window that records what it is
// sent or posted, a recording action sink, and documents built in code.

#include "client/emap/EMapDoc.h"
#include "client/emap/EMapExt.h"
#include "framework/ResourceText.h"
#include "platform/ui/ResourceModule.h"
#include "client/emap/EMapIfAction.h"
#include "client/emap/EMapItem.h"
#include "framework/Uuid.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace emaptest {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

class RecordingWindow : private IMessageHandler {
public:
    RecordingWindow() : m_window(this) {}
    HWND Hwnd() const { return m_window.GetSafeHwnd(); }
    std::vector<Received> got;

    // Handles what is queued for the calling thread (posted messages).
    static void Pump()
    {
        MSG msg;
        // The null handle takes messages for any window of this thread. The loop ends when the
        // queue is empty and does not wait for later messages.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }

private:
    LRESULT OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Messages below WM_APP, such as those the system sends by itself, are answered with 0 but
        // not recorded, so they cannot disturb a comparison.
        if (message >= WM_APP)
            got.push_back({message, wParam, lParam});
        return 0;
    }
    // Declared after got, so it is created later and destroyed first: got exists for as long as
    // the window can deliver messages.
    CMessageWindow m_window;
};

class RecordingAction : public EMAP::CEMapIfAction {
public:
    std::vector<std::string> calls;
    int OnCameraClick(int c, int i) override { return Log("camera", c, i); }
    int OnCameraDoubleClick(int c, int i) override { return Log("camera2", c, i); }
    int OnInputClick(int c, int i) override { return Log("input", c, i); }
    int OnInputDoubleClick(int c, int i) override { return Log("input2", c, i); }
    int OnOutputClick(int c, int i) override { return Log("output", c, i); }
    int OnOutputDoubleClick(int c, int i) override { return Log("output2", c, i); }
    int OnSoundClick(int c, int i) override { return Log("sound", c, i); }
    int OnSoundDoubleClick(int c, int i) override { return Log("sound2", c, i); }
    // The node is not logged, so its entry reads "node 0 0" whichever node was clicked.
    int OnNodeClick(EMAP::CEMapItemNode*) override { return Log("node", 0, 0); }
    int OnNodeDoubleClick(EMAP::CEMapItemNode*) override { return Log("node2", 0, 0); }

private:
    int Log(const char* what, int c, int i)
    {
        calls.push_back(std::string(what) + " " + std::to_string(c) + " " + std::to_string(i));
        return 0;
    }
};

inline EMAP::CEMapItemObject* AddObject(EMAP::CEMapItemNode& node, int connection, int category, int index)
{
    auto object = std::make_unique<EMAP::CEMapItemObject>(connection, category, index);
    auto* raw = object.get();
    node.AddChild(std::move(object));
    return raw;
}

inline EMAP::CEMapItemNode* AddNode(EMAP::CEMapItemNode& node, const std::string& name)
{
    auto child = std::make_unique<EMAP::CEMapItemNode>();
    auto* raw = child.get();
    raw->SetName(name);
    node.AddChild(std::move(child));
    return raw;
}

inline std::vector<BYTE> Bytes(const EMAP::CEMapDoc& doc, int slotCount = EMAP::CEMapDoc::kSlots)
{
    EMAP::CEMapStream stream;
    doc.WriteSlots(stream, slotCount);
    return stream.GetBytes();
}

inline EMAP::CEMapStream StreamOf(const std::vector<BYTE>& bytes)
{
    EMAP::CEMapStream stream;
    stream.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
    // Rewinds, so that the caller reads from the first byte written.
    stream.Seek(0);
    return stream;
}

inline std::string ReadWhole(const std::filesystem::path& path)
{
    // Binary mode keeps line-end bytes unchanged for exact comparison. A file that cannot be
    // opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's texts the e-map shows ("NO SIGNAL", the menu captions).
inline void InstallEMapTexts()
{
    auto module = std::make_shared<CResourceModule>("emap-tests");
    AddFrameworkTexts(*module);
    EMAP::AddEMapTexts(*module);
    SetProgramResources(module);
    SetResourceModule(nullptr);
}

} // namespace emaptest
