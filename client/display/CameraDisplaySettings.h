#pragma once
// What the display surface reads of a camera's settings when it draws the
// camera's cells: the caption text, its colour and option bits, the picture
// format and whether the lens is a fisheye. The client core's camera
// settings answer it; CCameraCaption is a plain value form for tools and
// tests.
//
// Threads: the surface calls these under its own lock from the video
// threads and the GUI thread; an implementation guards its own fields and
// must not call into a surface while it holds its own lock (the surface's
// lock comes first).

#include "platform/base/Types.h"

#include <string>

struct ICameraDisplaySettings {
    // The camera's caption text (empty when the server sent none).
    virtual std::string GetText() = 0;
    // The same into a string the caller keeps, so that reading it for every
    // picture allocates nothing once the string has room.
    virtual void CopyText(std::string& text) { text = GetText(); }
    // Index into the caption colour table (0..9).
    virtual int GetTextColor() = 0;
    // Bit 0 number and name, bit 1 clock and date, bit 2 frame rate.
    virtual DWORD GetFlags() = 0;
    // 0 whole cell; 1 bars at top and bottom; 2 bars left and right.
    virtual int GetPictureFormat() = 0;
    virtual BOOL GetFisheye() = 0;
    // The fisheye camera looks up instead of down.
    virtual BOOL GetFisheyeInvert() = 0;
    // The frame rate to show; -1 lets the surface show the rate it measures.
    virtual double GetFrameRate() { return -1.0; }
    // Index into the caption colour table for the camera preview's
    // motion-detection grid (0..9).
    virtual int GetGridColor() { return 0; }

protected:
    ~ICameraDisplaySettings() = default;
};

// Fixed display settings of one camera. Not locked: change it only while
// no surface draws the camera (or unbind it first).
struct CCameraCaption final : ICameraDisplaySettings {
    explicit CCameraCaption(std::string text = {}, DWORD captionFlags = 1, int colour = 3)
        : name(std::move(text)), flags(captionFlags), textColour(colour)
    {
    }

    std::string GetText() override { return name; }
    void CopyText(std::string& text) override { text.assign(name); }
    int GetTextColor() override { return textColour; }
    DWORD GetFlags() override { return flags; }
    int GetPictureFormat() override { return pictureFormat; }
    BOOL GetFisheye() override { return fisheye; }
    BOOL GetFisheyeInvert() override { return fisheyeInvert; }
    int GetGridColor() override { return gridColour; }

    std::string name;
    DWORD flags = 1;
    int textColour = 3;
    int pictureFormat = 0;
    BOOL fisheye = FALSE;
    BOOL fisheyeInvert = FALSE;
    int gridColour = 0;
};
