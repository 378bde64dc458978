// zem_splash_probe: shows the message window as the start-up splash does and,
// with the GUI thread still inside the caller's step (no return to the event
// loop), reads the screen back through a connection of its own to the X
// server, as any other program would see it.
//
// Prints "splash pixels N of M" for the block at the centre of the screen,
// where the splash bitmap lies, and exits with 0 when every pixel of it is
// the bitmap's colour, 1 when not, 2 when the screen cannot be read.

#include "controls/MessageBox.h"
#include "controls/testing/ProgramTheme.h"

#include <QApplication>
#include <QImage>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBlock = 40;
// Magenta reads the same in any byte order of the server's pixels.
constexpr std::uint32_t kSplashColour = 0xFF00FF;

// Pixels of the kBlock x kBlock block at the screen's centre equal to the
// splash colour; -1 when the screen cannot be read.
int CountSplashPixels()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection))
        return -1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const int x = screen->width_in_pixels / 2 - kBlock / 2;
    const int y = screen->height_in_pixels / 2 - kBlock / 2;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), kBlock, kBlock, ~0u),
        nullptr);
    int count = -1;
    if (reply && reply->depth == 24 && xcb_get_image_data_length(reply) == kBlock * kBlock * 4) {
        count = 0;
        const std::uint8_t* data = xcb_get_image_data(reply);
        for (int i = 0; i < kBlock * kBlock; ++i) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + i * 4, 4);
            count += (pixel & 0xFFFFFF) == kSplashColour;
        }
    }
    std::free(reply);
    xcb_disconnect(connection);
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetThemeColorTable(kProgramTheme);
    QImage bitmap(320, 200, QImage::Format_RGB32);
    bitmap.fill(QColor(255, 0, 255));

    auto* splash = new CMessageDlg(nullptr);
    splash->Show(std::string(), FALSE, bitmap);
    // The long step after the splash starts here: the screen must already
    // show it.
    const int count = CountSplashPixels();
    std::printf("splash pixels %d of %d\n", count, kBlock * kBlock);
    std::fflush(stdout);
    delete splash;
    if (count < 0)
        return 2;
    return count == kBlock * kBlock ? 0 : 1;
}
