// main() of the test programs that need a QApplication: windows and fonts
// work only with one. The offscreen platform is the default so that the
// test list can be read without a display; screenshots set xcb themselves.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
