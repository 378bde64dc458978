// UniRegistry as an object: roots, children, the access mask, errors, and
// the small key queries.
#include "RegistryFixture.h"

#include "platform/base/Time.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace zem::launcher;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class UniRegistryObjectTest : public LauncherRegistryTest {};

TEST_F(UniRegistryObjectTest, NewObjectStartsReadOnlySilentAndEmpty)
{
    auto r = UniRegistry::Create();
    // The default mask in decimal: 0x20019, which is KEY_READ.
    EXPECT_EQ(r->Access(), 131097);
    EXPECT_TRUE(r->SilentErrors());
    EXPECT_EQ(r->LastErrorNumber(), 0);
    EXPECT_EQ(r->LastError(), u"");
    EXPECT_EQ(r->LastDisposition(), 0);
    // Without a key there is no write time, so the date stays at day 0.
    EXPECT_EQ(r->Modified(), VbDate{0});
    EXPECT_FALSE(r->HasPath(u"Software"));
    LONG v = 0;
    EXPECT_FALSE(r->GetLong(v, u"x"));
    EXPECT_EQ(r->LastErrorNumber(), 0); // no key: failure without a report
}

TEST_F(UniRegistryObjectTest, RootsThatGiveNoKeyAreSilent)
{
    auto r = UniRegistry::Create();
    // ThisKey fails here because a newly created object has no key of its own to start from.
    const LONG roots[] = {UniRoot::PerformanceData, static_cast<LONG>(0x80000006u), 5, UniRoot::ThisKey};
    for (LONG root : roots) {
        EXPECT_EQ(r->Path(root, u"Software\\X"), nullptr) << root;
        EXPECT_FALSE(r->bCheckReadAccess(root, u"Software\\X")) << root;
    }
    // A user token the registry cannot use: no classes root.
    EXPECT_EQ(r->Path(UniRoot::UserClassesRoot, u"x", 0, 1234), nullptr);
    EXPECT_EQ(r->LastErrorNumber(), 0);
    // The same root without the token gives a key, so it was the token that made the call above
    // fail.
    EXPECT_NE(r->Path(UniRoot::UserClassesRoot, u"x"), nullptr);
    EXPECT_NE(r->Path(UniRoot::CurrentUserOfThread, u"Software\\Y"), nullptr);
}

TEST_F(UniRegistryObjectTest, PathCreatesThenOpensAndRecordsTheDispositionOnTheCaller)
{
    auto r = UniRegistry::Create();
    auto created = r->Path(UniRoot::CurrentUser, u"Software\\Fresh");
    ASSERT_NE(created, nullptr);
    // Dispositions follow the registry's own numbers: 1 for a key just created, 2 for one that
    // existed. They are recorded on the object that was asked, so the new child still shows 0.
    EXPECT_EQ(r->LastDisposition(), 1);
    EXPECT_EQ(created->LastDisposition(), 0);
    // No mask was passed, so the child takes the caller's.
    EXPECT_EQ(created->Access(), r->Access());
    auto opened = r->Path(UniRoot::CurrentUser, u"Software\\Fresh", KEY_ALL_ACCESS);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(r->LastDisposition(), 2);
    EXPECT_EQ(opened->Access(), static_cast<LONG>(KEY_ALL_ACCESS));
    // A mask passed for the child leaves the caller's own mask alone.
    EXPECT_EQ(r->Access(), 131097);
    // Relative to a key of its own.
    auto sub = opened->Path(UniRoot::ThisKey, u"Sub");
    ASSERT_NE(sub, nullptr);
    // Here the opened key is the caller, so the disposition lands on it and not on the factory.
    EXPECT_EQ(opened->LastDisposition(), 1);
    EXPECT_TRUE(opened->HasPath(u"Sub"));
    EXPECT_FALSE(opened->HasPath(u"Other"));
}

TEST_F(UniRegistryObjectTest, ChildKeepsItsParentAlive)
{
    std::weak_ptr<UniRegistry> parentWatch;
    UniRegistry::Ptr child;
    {
        auto factory = UniRegistry::Create();
        auto parent = factory->Path(UniRoot::CurrentUser, u"Software\\Family", KEY_ALL_ACCESS);
        ASSERT_NE(parent, nullptr);
        // A weak pointer watches without owning, so after the block the child is what can keep the
        // parent alive.
        parentWatch = parent;
        child = parent->Path(UniRoot::ThisKey, u"Child", KEY_READ);
    }
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(parentWatch.expired());
    child->SetAccess(0); // inherits the living parent's mask and reopens
    EXPECT_EQ(child->Access(), static_cast<LONG>(KEY_ALL_ACCESS));
    EXPECT_TRUE(child->SetLong(3, u"n"));
    child.reset();
    // The parent goes with its last child, which also shows that the two do not hold each other in
    // a cycle.
    EXPECT_TRUE(parentWatch.expired());
}

TEST_F(UniRegistryObjectTest, AccessWithoutParentIsRefusedAndAFailedReopenKeepsTheHandle)
{
    auto r = UniRegistry::Create();
    r->SetAccess(0);
    EXPECT_EQ(r->LastErrorNumber(), 5);
    EXPECT_EQ(r->LastError(), u"No parent to inherit from.");
    // The refusal comes before the mask is touched.
    EXPECT_EQ(r->Access(), 131097);

    auto lm = r->Path(UniRoot::LocalMachine, u"Software\\KESTRO", KEY_ALL_ACCESS);
    ASSERT_TRUE(lm && lm->SetString(u"machine", u"who"));
    // Released before PlayOrdinaryUser closes the hives, so that no key opened with full rights is
    // carried over into the ordinary user's part.
    lm.reset();
    PlayOrdinaryUser();
    auto reader = UniRegistry::Create()->Path(UniRoot::LocalMachine, u"Software\\KESTRO", KEY_READ);
    ASSERT_NE(reader, nullptr);
    reader->SetAccess(KEY_ALL_ACCESS); // the hive is read-only: the reopen fails
    EXPECT_EQ(reader->LastErrorNumber(), 5);
    // The mask shows what was asked for even though the reopen failed. Access is therefore no
    // proof of the rights the handle has; the read below still works through the old handle.
    EXPECT_EQ(reader->Access(), static_cast<LONG>(KEY_ALL_ACCESS));
    std::u16string who;
    EXPECT_TRUE(reader->GetString(who, u"who"));
    EXPECT_EQ(who, u"machine");
}

TEST_F(UniRegistryObjectTest, MembersWidenTheMaskTheyNeed)
{
    auto factory = UniRegistry::Create();
    auto setOnly = factory->Path(UniRoot::CurrentUser, u"Software\\Widen", KEY_SET_VALUE);
    ASSERT_NE(setOnly, nullptr);
    EXPECT_TRUE(setOnly->SetLong(1, u"n"));
    // Writing needs KEY_SET_VALUE (0x2), which the mask already has, so nothing is added.
    EXPECT_EQ(setOnly->Access(), 0x2);
    LONG n = 0;
    EXPECT_TRUE(setOnly->GetLong(n, u"n"));
    // Reading adds KEY_QUERY_VALUE: 0x2 | 0x1 = 0x3.
    EXPECT_EQ(setOnly->Access(), 0x3);
    EXPECT_EQ(n, 1);

    auto readOnly = factory->Path(UniRoot::CurrentUser, u"Software\\Widen", KEY_QUERY_VALUE);
    EXPECT_TRUE(readOnly->SetString(u"x", u"s"));
    // The same in the other direction: a write adds 0x2 to a mask of 0x1.
    EXPECT_EQ(readOnly->Access(), 0x3);
    EXPECT_TRUE(readOnly->HasValue(u"s"));
    EXPECT_EQ(readOnly->ValueType(u"s"), static_cast<LONG>(REG_SZ));
    EXPECT_EQ(readOnly->Access(), 0x3); // the queries never widen

    auto values = factory->Path(UniRoot::CurrentUser, u"Software\\Widen", KEY_SET_VALUE);
    values->Values();
    // Listing the values asks for the whole of KEY_READ and keeps the right to write, which makes
    // 0x2001B.
    EXPECT_EQ(values->Access(), 0x2 | 0x20019);
}

TEST_F(UniRegistryObjectTest, SilentErrorsRecordAndRaisingErrorsThrow)
{
    auto key = UserKey(u"Software\\Errors");
    LONG v = 0;
    EXPECT_FALSE(key->GetLong(v, u"missing"));
    EXPECT_EQ(key->LastErrorNumber(), 2);
    EXPECT_EQ(key->LastError(), u"The system cannot find the file specified.\r\n");
    EXPECT_TRUE(key->SetLong(1, u"present"));
    EXPECT_EQ(key->LastErrorNumber(), 2); // a success clears nothing

    // From here the failure that was recorded above is thrown instead.
    key->SetSilentErrors(false);
    try {
        key->GetLong(v, u"missing");
        // Reached only if nothing was thrown.
        FAIL() << "must raise";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), 2);
        EXPECT_EQ(e.Source(), u"UniRegistry.GetLong");
        EXPECT_EQ(e.Description(), u"The system cannot find the file specified.\r\n");
    }
    try {
        key->SetValue(u"d", 2.5);
        FAIL() << "must raise";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), 5);
        // The source names the member as a property assignment, not as SetValue.
        EXPECT_EQ(e.Source(), u"UniRegistry.Value(Let)");
        EXPECT_EQ(e.Description(), u"Unsupported datatype for Value");
    }
    // Children take the flag.
    auto child = key->Path(UniRoot::ThisKey, u"Child");
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->SilentErrors());
    EXPECT_THROW(child->DeleteValue(u"none"), RaisedError);
}

TEST_F(UniRegistryObjectTest, ModifiedIsTheUtcWriteSecondWhateverTheTimeZone)
{
    const char* oldTz = std::getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer getenv returned. Later oldTz is
    // only tested for null.
    const std::string saved = oldTz ? oldTz : "";
    // A zone hours away from UTC, so a conversion to local time would show up clearly in the
    // result.
    setenv("TZ", "America/New_York", 1);
    tzset();
    auto key = UserKey(u"Software\\Time");
    ASSERT_TRUE(key->SetLong(1, u"n"));
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Time", 0, KEY_READ, &h), ERROR_SUCCESS);
    // The write time is read straight from the registry after the last write, for comparison with
    // what Modified returns.
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &written),
              ERROR_SUCCESS);
    RegCloseKey(h);
    // The expected date from the Unix time of the write, with no zone applied.
    const ULONGLONG ticks = FileTimeToU64(written);
    // A FILETIME counts 100-nanosecond ticks from 1601. Dividing by 10 million gives whole seconds
    // and drops the rest; 11644473600 is the number of seconds from 1601 to 1970.
    const std::int64_t unixSeconds = static_cast<std::int64_t>(ticks / 10000000ull) - 11644473600ll;
    // 25569 is 1 January 1970 counted in days from 30 December 1899.
    const double expected = 25569.0 + static_cast<double>(unixSeconds) / 86400.0;
    const VbDate got = key->Modified();
    // A billionth of a day is under a tenth of a millisecond, far below the one-second step.
    EXPECT_NEAR(got.days, expected, 1e-9);
    // Turning the date back into seconds must hit the exact second, with rounding to absorb the
    // error of the double.
    EXPECT_EQ(static_cast<std::int64_t>(std::llround((got.days - 25569.0) * 86400.0)), unixSeconds);
    // An unset TZ means something else to the C library than an empty one, so the two cases are
    // restored differently.
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(UniRegistryObjectTest, FlushWithoutKeyReportsAnInvalidHandle)
{
    auto r = UniRegistry::Create();
    r->Flush();
    // 6 is the system's number for an invalid handle.
    EXPECT_EQ(r->LastErrorNumber(), 6);
    auto key = UserKey(u"Software\\Flush");
    key->Flush();
    EXPECT_EQ(key->LastErrorNumber(), 0);
}

TEST_F(UniRegistryObjectTest, AdministratorTestReadsTheServiceAccountsEnvironment)
{
    auto r = UniRegistry::Create();
    EXPECT_TRUE(r->bCheckReadAccess(UniRoot::Users, u"S-1-5-19\\Environment", 0x20019));
    EXPECT_EQ(r->LastDisposition(), 1); // created: the caller may create keys there
    EXPECT_TRUE(r->bCheckReadAccess(UniRoot::Users, u"S-1-5-19\\Environment", 0x20019));
    EXPECT_EQ(r->LastDisposition(), 2);
    PlayOrdinaryUser();
    // A new object, so that the error number checked below cannot come from the earlier calls.
    auto user = UniRegistry::Create();
    EXPECT_FALSE(user->bCheckReadAccess(UniRoot::Users, u"S-1-5-19\\Environment", 0x20019));
    // Being denied is an answer here and not an error, so nothing is recorded.
    EXPECT_EQ(user->LastErrorNumber(), 0);
}

} // namespace
