// UniRegistry's enumeration, key trees and hives.
#include "RegistryFixture.h"

#include "platform/base/CodePage.h"

#include <filesystem>

using namespace zem::launcher;

namespace {

// Takes the enumerator by value, so a temporary or a moved one can be passed in. The loop uses it
// up, and it is destroyed, along with its hold on the object, when the call ends.
std::vector<std::u16string> Walk(UniRegistryEnum e)
{
    std::vector<std::u16string> names;
    for (const auto& name : e)
        names.push_back(name);
    return names;
}

class UniRegistryTreeTest : public LauncherRegistryTest {
protected:
    // The file lies in the test's own folder, which TearDown removes with its contents.
    std::u16string File(const char* name) { return Utf8ToWide(m_dir + "/" + name); }
};

TEST_F(UniRegistryTreeTest, EnumerationRunsOnceOneNamePerStep)
{
    auto key = UserKey(u"Software\\Enum");
    ASSERT_NE(key->Path(UniRoot::ThisKey, u"B"), nullptr);
    ASSERT_NE(key->Path(UniRoot::ThisKey, u"A"), nullptr);
    ASSERT_TRUE(key->SetLong(1, u"first"));
    ASSERT_TRUE(key->SetLong(2, u"second"));

    EXPECT_TRUE(Walk(key->NewEnum()).empty()); // neither Paths nor Values yet
    // Subkeys come in name order: B was created first and is listed second.
    EXPECT_EQ(Walk(key->Paths()->NewEnum()), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_TRUE(Walk(key->NewEnum()).empty()); // the walk is over
    EXPECT_EQ(Walk(key->Values()->NewEnum()), (std::vector<std::u16string>{u"first", u"second"}));

    // One name per Next, however many are asked for.
    key->Paths();
    UniRegistryEnum e = key->NewEnum();
    Variant out[3];
    // S_FALSE says fewer names were delivered than asked for. One was still written to out[0], so
    // a caller must not take this result to mean that nothing came.
    EXPECT_EQ(e.Next(3, out), S_FALSE);
    EXPECT_EQ(out[0], Variant(std::u16string(u"A")));
    EXPECT_EQ(out[1], Variant(VbEmpty{}));
    // One asked for and one delivered, which is S_OK. The first call moved the position by one
    // step and not by three.
    EXPECT_EQ(e.Next(1, out), S_OK);
    EXPECT_EQ(out[0], Variant(std::u16string(u"B")));
    EXPECT_EQ(e.Next(1, out), S_FALSE);
    EXPECT_EQ(key->LastErrorNumber(), 0); // the end is not reported
}

TEST_F(UniRegistryTreeTest, EnumeratorKeepsItsObjectAlive)
{
    std::weak_ptr<UniRegistry> watch;
    // Optional, so that the enumerator can be made inside the block and destroyed at a chosen
    // moment after it.
    std::optional<UniRegistryEnum> e;
    {
        auto key = UserKey(u"Software\\Alive");
        ASSERT_NE(key->Path(UniRoot::ThisKey, u"Only"), nullptr);
        watch = key;
        e.emplace(key->Paths()->NewEnum());
        // The fixture still holds the factory that made the key. It is dropped too, which leaves
        // the enumerator to keep the object alive.
        m_factory.reset();
    }
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(Walk(std::move(*e)), std::vector<std::u16string>{u"Only"});
    // Moving out of the optional leaves a moved-from enumerator inside it; reset destroys that as
    // well before the object is expected to be gone.
    e.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(UniRegistryTreeTest, IndexedNamesAndChildren)
{
    auto key = UserKey(u"Software\\Indexed");
    auto sub = key->Path(UniRoot::ThisKey, u"Child", KEY_ALL_ACCESS);
    ASSERT_TRUE(sub && sub->SetString(u"inside", u"v"));
    ASSERT_TRUE(key->SetLong(1, u"n"));
    // Longer than the 255 characters that ValueName can return.
    const std::u16string longName(300, u'x');
    ASSERT_TRUE(key->SetLong(2, longName));

    EXPECT_EQ(key->KeyCount(), 1);
    EXPECT_EQ(key->ValueCount(), 2);
    EXPECT_EQ(key->KeyName(0), u"Child");
    EXPECT_EQ(key->ValueName(0), u"n");
    EXPECT_EQ(key->ValueName(1), u"");
    EXPECT_EQ(key->LastErrorNumber(), 234); // longer than 255 characters
    // The enumerator is not bound by that limit and returns the long name whole.
    EXPECT_EQ(Walk(key->Values()->NewEnum()), (std::vector<std::u16string>{u"n", longName}));

    // Indexes start at 0, so the count is the first one past the end. The registry answers it with
    // 259, no more items.
    EXPECT_EQ(key->KeyName(key->KeyCount()), u"");
    EXPECT_EQ(key->LastErrorNumber(), 259);
    EXPECT_EQ(key->Key(key->KeyCount()), nullptr);
    key->SetSilentErrors(false);
    try {
        key->Key(1);
        FAIL();
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), 259);
        EXPECT_EQ(e.Source(), u"UniRegistry.Key");
    }
    auto child = key->Key(0);
    ASSERT_NE(child, nullptr);
    // Without a mask of its own the child takes the parent's; the call with KEY_QUERY_VALUE below
    // gets exactly that.
    EXPECT_EQ(child->Access(), key->Access());
    std::u16string v;
    EXPECT_TRUE(child->GetString(v, u"v"));
    EXPECT_EQ(v, u"inside");
    auto narrow = key->Key(0, KEY_QUERY_VALUE);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->Access(), static_cast<LONG>(KEY_QUERY_VALUE));
}

TEST_F(UniRegistryTreeTest, CopyNeedsKeysOnBothSides)
{
    auto source = UserKey(u"Software\\Source");
    ASSERT_TRUE(source->SetString(u"one", u"a"));
    ASSERT_NE(source->Path(UniRoot::ThisKey, u"Sub\\Deep"), nullptr);
    auto empty = UniRegistry::Create();
    // A null target, a target without a key and a source without a key are refused by return value
    // alone; the source records no error.
    EXPECT_FALSE(source->Copy(nullptr));
    EXPECT_FALSE(source->Copy(empty));
    EXPECT_FALSE(empty->Copy(source));
    EXPECT_EQ(source->LastErrorNumber(), 0);

    auto target = UserKey(u"Software\\Target");
    // An empty path copies the source key itself, with its values and its nested subkeys.
    EXPECT_TRUE(source->Copy(target, {}, true));
    std::u16string a;
    EXPECT_TRUE(target->GetString(a, u"a"));
    EXPECT_TRUE(target->HasPath(u"Sub\\Deep"));
    auto part = UserKey(u"Software\\Part");
    // With a path, the contents of that subkey land directly in the target: Sub\Deep arrives as
    // Deep.
    EXPECT_TRUE(source->Copy(part, u"Sub"));
    EXPECT_TRUE(part->HasPath(u"Deep"));
    EXPECT_FALSE(source->Copy(part, u"NoSuch"));
    // A missing subkey, unlike a missing object or key, is a reported error: 2, not found.
    EXPECT_EQ(source->LastErrorNumber(), 2);
}

TEST_F(UniRegistryTreeTest, DeletePathAndDeleteTree)
{
    auto key = UserKey(u"Software\\Trees");
    // A second object on the same key with a narrow mask, to show that deleting widens it.
    auto readOnly = UniRegistry::Create()->Path(UniRoot::CurrentUser, u"Software\\Trees", KEY_READ);
    ASSERT_NE(key->Path(UniRoot::ThisKey, u"Gone\\Deeper\\Deepest"), nullptr);
    // An empty path would mean the key itself, so it is refused, without a report.
    EXPECT_FALSE(readOnly->DeletePath(u""));
    EXPECT_EQ(readOnly->LastErrorNumber(), 0);
    EXPECT_TRUE(readOnly->DeletePath(u"Gone"));
    EXPECT_FALSE(key->HasPath(u"Gone"));
    // 0x1000A is DELETE (0x10000), KEY_ENUMERATE_SUB_KEYS (0x8) and KEY_SET_VALUE (0x2). Masking
    // first leaves the other bits out of the comparison.
    EXPECT_EQ(readOnly->Access() & 0x1000A, 0x1000A);

    // Two subkeys, one with its own, and three values: all go, the key stays.
    ASSERT_NE(key->Path(UniRoot::ThisKey, u"A\\Inner"), nullptr);
    ASSERT_NE(key->Path(UniRoot::ThisKey, u"B"), nullptr);
    for (const char16_t* name : {u"x", u"y", u"z"})
        ASSERT_TRUE(key->SetLong(1, name));
    auto reader = UniRegistry::Create()->Path(UniRoot::CurrentUser, u"Software\\Trees", KEY_QUERY_VALUE);
    EXPECT_TRUE(reader->DeleteTree());
    // Enumerating and setting values were added to a mask that began with the query right alone.
    EXPECT_EQ(reader->Access() & 0xA, 0xA);
    // Counted through the other object, so the result does not depend on what the deleting one
    // remembers.
    EXPECT_EQ(key->KeyCount(), 0);
    EXPECT_EQ(key->ValueCount(), 0);
    EXPECT_TRUE(UniRegistry::Create()->bCheckReadAccess(UniRoot::CurrentUser, u"Software\\Trees"));
    EXPECT_TRUE(reader->DeleteTree()); // already empty
    EXPECT_FALSE(UniRegistry::Create()->DeleteTree());
}

TEST_F(UniRegistryTreeTest, HiveSaveLoadAndUnload)
{
    auto key = UserKey(u"Software\\ToSave");
    ASSERT_TRUE(key->SetString(u"kept", u"note"));
    const std::u16string file = File("saved.hive");
    EXPECT_TRUE(key->HiveSave(file));
    // An existing file is not overwritten; the second save fails with 183, already exists.
    EXPECT_FALSE(key->HiveSave(file));
    EXPECT_EQ(key->LastErrorNumber(), 183);
    // An object without a key has nothing to save.
    EXPECT_FALSE(UniRegistry::Create()->HiveSave(File("other.hive")));

    auto factory = UniRegistry::Create();
    auto loaded = factory->HiveLoad(file, UniRoot::Users, u"Imported");
    ASSERT_NE(loaded, nullptr);
    std::u16string note;
    EXPECT_TRUE(loaded->GetString(note, u"note"));
    EXPECT_EQ(note, u"kept");
    // The hive cannot be unloaded while an object still has a key open in it. The caller must
    // release loaded first, after which the same call succeeds.
    EXPECT_FALSE(factory->HiveUnload(UniRoot::Users, u"Imported"));
    EXPECT_EQ(factory->LastErrorNumber(), 5);
    loaded.reset();
    EXPECT_TRUE(factory->HiveUnload(UniRoot::Users, u"Imported"));
    EXPECT_FALSE(factory->HiveLoad(File("missing.hive"), UniRoot::Users, u"Other"));
    EXPECT_EQ(factory->LastErrorNumber(), 2);
}

TEST_F(UniRegistryTreeTest, ReadOnlyMachineHiveRefusesHiveChanges)
{
    auto key = UserKey(u"Software\\ToSave");
    ASSERT_TRUE(key->SetString(u"kept", u"note"));
    const std::u16string file = File("saved.hive");
    // Saved before the switch to an ordinary user, so the load below has a real file and can fail
    // only for want of rights.
    ASSERT_TRUE(key->HiveSave(file));
    auto machine = UniRegistry::Create()->Path(UniRoot::LocalMachine, u"Software\\KESTRO", KEY_ALL_ACCESS);
    ASSERT_TRUE(machine && machine->SetLong(1, u"n"));
    // The key now exists for the reader below, and its full-access object is gone before the hives
    // are closed.
    machine.reset();
    PlayOrdinaryUser();
    auto factory = UniRegistry::Create();
    EXPECT_EQ(factory->HiveLoad(file, UniRoot::LocalMachine, u"Imported"), nullptr);
    EXPECT_EQ(factory->LastErrorNumber(), 1314);
    EXPECT_EQ(factory->LastError(), u"A required privilege is not held by the client.\r\n");
    // Imported was never loaded, yet the number is again the missing privilege, so that is what
    // gets reported first.
    EXPECT_FALSE(factory->HiveUnload(UniRoot::LocalMachine, u"Imported"));
    EXPECT_EQ(factory->LastErrorNumber(), 1314);
    // Saving needs no privilege: a user may save what he can read.
    auto reader = factory->Path(UniRoot::LocalMachine, u"Software\\KESTRO", KEY_READ);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->HiveSave(File("machine.hive")));
}

} // namespace
