// Loading module libraries by absolute path only.
#include "SysTestSupport.h"

#include "platform/base/Errors.h"
#include "platform/sys/Library.h"

TEST_F(SysTest, LibrariesLoadByAbsolutePathOnly)
{
    // A bare name would leave the choice to the loader's search path, and "./" to the current
    // folder; both are refused as bad parameters.
    EXPECT_EQ(LoadLibraryA("libzem_sys_test_module.so"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LoadLibraryA("./libzem_sys_test_module.so"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LoadLibraryA((m_dir + "/missing.so").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // A file that is no library gives the same error code as a missing one; the loader message
    // holds the detail.
    const std::string junk = m_dir + "/junk.so";
    std::ofstream(junk) << "not a library";
    EXPECT_EQ(LoadLibraryA(junk.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(GetLastLoaderMessage().empty());

    HMODULE m = LoadLibraryA((BinDir() + "/libzem_sys_test_module.so").c_str());
    ASSERT_NE(m, nullptr) << GetLastLoaderMessage();
    // The type must fit the export, since a symbol lookup cannot check it.
    auto entry = GetProcAddressAs<void* (*)()>(m, "GetDllIfBase");
    ASSERT_NE(entry, nullptr);
    // The pointer leads into the module, so it is read before FreeLibrary.
    EXPECT_EQ(*static_cast<int*>(entry()), 42);
    EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(m));
}
