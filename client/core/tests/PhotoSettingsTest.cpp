// The photo settings: the folder starts in the user's pictures folder, and
// what the registry holds replaces it.

#include "client/core/PhotoSettings.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/sys/SpecialFolder.h"

#include <gtest/gtest.h>

namespace {

class PhotoSettingsTest : public SettingsTest {};

TEST_F(PhotoSettingsTest, FolderStartsInThePicturesFolderUntilOneIsStored)
{
    unsetenv("ZEM_PHOTO_DIR");
    CPhotoSettings fresh;
    EXPECT_EQ(fresh.GetFolder(), GetSpecialFolderPath(CSIDL_MYPICTURES) + "/zureSnapshots");
    fresh.Load();  // nothing stored: the default stays
    EXPECT_EQ(fresh.GetFolder(), GetSpecialFolderPath(CSIDL_MYPICTURES) + "/zureSnapshots");

    setenv("ZEM_PHOTO_DIR", "/tmp/photos-here", 1);
    CPhotoSettings pointed;
    EXPECT_EQ(pointed.GetFolder(), "/tmp/photos-here");
    unsetenv("ZEM_PHOTO_DIR");

    pointed.SetFolder("/srv/photos");
    pointed.Save();
    CPhotoSettings stored;
    stored.Load();
    EXPECT_EQ(stored.GetFolder(), "/srv/photos");
}

}  // namespace
