/*
 * Exercises reference counting and interface queries on small test classes: a plain object, one
 * aggregated inside a container, and one that hands itself to an owner when released. Objects on
 * the stack live until their scope ends whatever their count, while objects from ComCreate or
 * ComNew go away with their last reference. A global counter of destructor runs shows which of the
 * two happened, so tests that read it set it to zero first.
 */
#include "framework/ComBase.h"
#include "framework/ComPtr.h"
#include "framework/InterfaceIds.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr IID IID_ITestA = GuidLiteral("0a000000-0000-0000-0000-00000000000a");
constexpr IID IID_ITestBase = GuidLiteral("0b000000-0000-0000-0000-00000000000b");
constexpr IID IID_ITestB = GuidLiteral("0c000000-0000-0000-0000-00000000000c");

struct ITestA : IUnknown {
    virtual int A() = 0;
};
struct ITestBase : IUnknown {
    virtual int Base() = 0;
};
// Derives from ITestBase, so one function table can serve both ids.
struct ITestB : ITestBase {
    virtual int B() = 0;
};

int g_destroyed = 0;

// Inherits IUnknown along two paths, through ITestA and through ITestB. A cast to one of the
// interfaces is therefore needed to say which table a pointer refers to.
class CTestObject : public TComImpl<ITestA, ITestB> {
public:
    int A() override { return 1; }
    int Base() override { return 2; }
    int B() override { return 3; }
    ~CTestObject() override { ++g_destroyed; }
    // The table has no entry for IID_IUnknown; AnswerQuery still answers it, with the primary
    // interface ITestA. ITestBase is answered with the ITestB table, which begins with the same
    // methods.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        return AnswerQuery(iid, out,
                           {{IID_ITestA, static_cast<ITestA*>(this)},
                            {IID_ITestBase, static_cast<ITestB*>(this)},
                            {IID_ITestB, static_cast<ITestB*>(this)}});
    }
};

// A container that aggregates a CTestObject member: it answers ITestA and
// ITestB through the member, and its own primary interface.
class CContainer : public TComImpl<ITestBase> {
public:
    // From here on the member's AddRef, Release and QueryInterface go to the container, so both
    // share one count and one identity.
    CContainer() { m_inner.SetOuter(static_cast<ITestBase*>(this)); }
    int Base() override { return 10; }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        // Must use the non-delegating query. The member's plain QueryInterface goes to its outer
        // object, which would come straight back here and recurse without end.
        if (iid == IID_ITestA || iid == IID_ITestB)
            return m_inner.NonDelegatingQueryInterface(iid, out);
        return AnswerQuery(iid, out, {{IID_ITestBase, static_cast<ITestBase*>(this)}});
    }
    CTestObject m_inner;
};

// Only records the pointer and does not delete it, so the test decides when the object dies.
class CRecordingOwner : public IComOwner {
public:
    void OnObjectReleased(CComBase* object) override { received.push_back(object); }
    std::vector<CComBase*> received;
};

} // namespace

TEST(ComBase, NullOutPointerGivesEPointer)
{
    CTestObject o;
    EXPECT_EQ(o.QueryInterface(IID_ITestA, nullptr), E_POINTER);
    EXPECT_EQ(o.GetRefCount(), 0);
}

TEST(ComBase, UnknownIdClearsStaleOutPointerWithoutAddRef)
{
    CTestObject o;
    void* out = &o; // stale value from an earlier use
    EXPECT_EQ(o.QueryInterface(IID_IArgs, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(o.GetRefCount(), 0);
}

TEST(ComBase, KnownIdsAnswerTheirTableAndAddRef)
{
    CTestObject o;
    void* out = nullptr;
    ASSERT_EQ(o.QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<ITestA*>(&o)); // the primary interface
    // Overwrites the pointer from the first query without releasing it. That is harmless for a
    // stack object, and it is why the count ends at 2.
    ASSERT_EQ(o.QueryInterface(IID_ITestBase, &out), S_OK);
    EXPECT_EQ(out, static_cast<ITestB*>(&o)); // a base id gives the derived table
    EXPECT_EQ(static_cast<ITestB*>(out)->B(), 3);
    EXPECT_EQ(o.GetRefCount(), 2);
}

TEST(ComBase, MemberReleasedToZeroStaysAlive)
{
    g_destroyed = 0;
    {
        CTestObject o;
        o.AddRef();
        // The count goes 0, 1, 0. A delete at zero would be wrong here, because the object's
        // storage belongs to the enclosing scope.
        EXPECT_EQ(o.Release(), 0u);
        EXPECT_EQ(o.A(), 1);
        EXPECT_EQ(g_destroyed, 0);
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST(ComBase, CreatorHandsOutTheOnlyReference)
{
    g_destroyed = 0;
    ITestB* b = nullptr;
    // The object starts with the creator's own reference, the query adds one, and the creator then
    // drops its own. The caller holds exactly one, so AddRef returns 2.
    ASSERT_EQ(ComCreate<CTestObject>(IID_ITestB, reinterpret_cast<void**>(&b)), S_OK);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->AddRef(), 2u);
    EXPECT_EQ(b->Release(), 1u);
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);

    // A non-null junk value, to show that a failed creation clears the out pointer too.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(ComCreate<CTestObject>(IID_IArgs, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(g_destroyed, 2); // the creator's own reference was the last
}

TEST(ComBase, AggregatedMemberCountsOnItsContainer)
{
    CContainer c;
    EXPECT_EQ(c.m_inner.AddRef(), 1u);
    EXPECT_EQ(c.GetRefCount(), 1);
    EXPECT_EQ(c.m_inner.GetRefCount(), 0);

    // A query on the member is answered by the container, and the reference
    // it hands out is counted there too.
    void* out = nullptr;
    // The container answers ITestBase itself, although the member also implements it. The count
    // goes from 1 to 2 here and to 3 with the next query, which leads back into the member.
    ASSERT_EQ(c.m_inner.QueryInterface(IID_ITestBase, &out), S_OK);
    EXPECT_EQ(out, static_cast<ITestBase*>(&c));
    ASSERT_EQ(static_cast<IUnknown*>(out)->QueryInterface(IID_ITestA, &out), S_OK);
    EXPECT_EQ(out, static_cast<ITestA*>(&c.m_inner));
    EXPECT_EQ(c.GetRefCount(), 3);
    EXPECT_EQ(c.m_inner.GetRefCount(), 0);
    EXPECT_EQ(c.m_inner.Release(), 2u);
}

TEST(ComBase, OwnerReceivesObjectInsteadOfDestruction)
{
    g_destroyed = 0;
    CRecordingOwner owner;
    TComPtr<CTestObject> p = ComNew<CTestObject>();
    p->SetOwner(&owner);
    // Kept as a plain pointer because Reset empties p and the identity is compared afterwards.
    CTestObject* raw = p.Get();
    p.Reset();
    ASSERT_EQ(owner.received.size(), 1u);
    EXPECT_EQ(owner.received[0], raw);
    EXPECT_EQ(g_destroyed, 0);
    delete owner.received[0]; // the owner decided to destroy it
    EXPECT_EQ(g_destroyed, 1);
}

TEST(ComPtr, QueryHoldsAndReleasesItsReference)
{
    TComPtr<CTestObject> o = ComNew<CTestObject>();
    {
        TComPtr<ITestB> b = ComQuery<ITestB>(o.Get(), IID_ITestB);
        ASSERT_TRUE(b);
        EXPECT_EQ(o->GetRefCount(), 2);
        // A failed query gives an empty pointer and takes no reference. Had it leaked one, the
        // final count would be 2 instead of 1.
        EXPECT_FALSE(ComQuery<ITestA>(o.Get(), IID_IBuffer));
    }
    EXPECT_EQ(o->GetRefCount(), 1);
}
