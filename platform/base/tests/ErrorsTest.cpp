/*
 * Checks the HRESULT mapping of Win32 codes and that the last error is kept per thread.
 */
#include "platform/base/Errors.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Errors, HresultFromWin32)
{
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
    EXPECT_EQ(static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), 0x80070005u);
    EXPECT_EQ(HRESULT_FROM_WIN32(87), E_INVALIDARG);
    EXPECT_TRUE(FAILED(E_POINTER));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

TEST(Errors, LastErrorIsPerThread)
{
    SetLastError(5);
    // The new thread starts at 0, and its 6 must not show up here after the join.
    std::thread([] { EXPECT_EQ(GetLastError(), 0u); SetLastError(6); }).join();
    EXPECT_EQ(GetLastError(), 5u);
}
