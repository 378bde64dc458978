// Items and the live model: first claimant, state climbing, icons per cell,
// the pop-up list's limits, in-sync gating, clicks and the document walks.
#include "EMapTestSupport.h"

#include "client/emap/EMapModel.h"

#include <tuple>

#include <gtest/gtest.h>

using namespace EMAP;
using namespace emaptest;

namespace {

// Checks how a map document, its item tree and the model of the servers' channels act on one
// another. The fixture tests give a CEMapDoc its model, build a tree and call SetActive(TRUE),
// which hands the objects the model's current values and links them to it. From then on a change
// made on a slot travels from the model to the object and up through its parents, where the test
// reads it back. The other tests use items, the pop-up list, the model or the tree walks directly,
// without an active document.
constexpr GUID kEntry = GuidLiteral("11111111-2222-3333-4444-555555555555");
constexpr GUID kOther = GuidLiteral("99999999-2222-3333-4444-555555555555");

class LiveMap : public testing::Test {
protected:
    void SetUp() override { doc.SetModel(&model); }
    CEMapModelConn& Slot(int c) { return model.GetConn(c); }
    CEMapModel model;
    CEMapDoc doc;
};

TEST_F(LiveMap, OnlyTheFirstClaimantFollowsChanges)
{
    Slot(0).SetName(kCategoryCamera, 2, "Gate");
    // Set before activation, so the test also covers values the objects must pick up when they
    // attach rather than from a later change.
    Slot(0).SetStateBits(kCategoryCamera, 2, kStatePresent | kStateActive, TRUE);
    CEMapItemNode* plan = AddNode(*doc.GetRoot(), "plan");
    CEMapItemObject* first = AddObject(*plan, 0, kCategoryCamera, 2);
    CEMapItemObject* second = AddObject(*doc.GetRoot(), 0, kCategoryCamera, 2);
    // Tree order: the plan (and its object) comes before the second object.
    EXPECT_FALSE(doc.SetActive(TRUE));
    // Losing the claim does not leave an object blank: both take the name and state at activation.
    // Index 2 is shown counted from one, hence "C3".
    for (CEMapItemObject* o : {first, second}) {
        EXPECT_EQ(o->GetState(), kStatePresent | kStateActive);
        EXPECT_EQ(o->GetName(), " C3 Gate");
    }
    EXPECT_TRUE(first->IsBound());
    EXPECT_FALSE(second->IsBound());
    EXPECT_EQ(Slot(0).GetObject(kCategoryCamera, 2), first);

    Slot(0).SetStateBits(kCategoryCamera, 2, kStateActive, FALSE);
    Slot(0).SetName(kCategoryCamera, 2, "Yard");
    EXPECT_EQ(first->GetState(), kStatePresent);
    EXPECT_EQ(first->GetName(), " C3 Yard");
    EXPECT_EQ(second->GetState(), kStatePresent | kStateActive);
    EXPECT_EQ(second->GetName(), " C3 Gate");

    // Detached objects keep their last values.
    doc.SetActive(FALSE);
    Slot(0).SetStateBits(kCategoryCamera, 2, kStateAlarm, TRUE);
    EXPECT_EQ(first->GetState(), kStatePresent);
    EXPECT_EQ(first->GetName(), " C3 Yard");
    EXPECT_FALSE(first->IsBound());
}

TEST_F(LiveMap, StatesClimbThroughMonitoredChildrenToTheRoot)
{
    CEMapItemNode* building = AddNode(*doc.GetRoot(), "building");
    CEMapItemNode* floor = AddNode(*building, "floor");
    AddObject(*floor, 1, kCategoryInput, 0);
    AddObject(*floor, 1, kCategoryOutput, 0);
    ASSERT_TRUE(doc.SetActive(TRUE));

    struct Step {
        int category;
        DWORD bits;
        BOOL on;
        DWORD floorState; // the root's is the same
    };
    // The steps build on each other, so their order matters. After the fifth the input is present
    // with an alarm and the floor shows both. The sixth clears only the input's present bit, yet
    // its alarm leaves the floor too, since an object that is not present passes nothing up; the
    // output's present bit remains until the last step.
    const Step steps[] = {
        {kCategoryInput, kStateActive, TRUE, 0},                         // not monitored yet
        {kCategoryInput, kStatePresent, TRUE, kStatePresent | kStateActive},
        {kCategoryOutput, kStatePresent | kStateRelayOn, TRUE, kStatePresent | kStateActive}, // relay bit stays below
        {kCategoryInput, kStateActive, FALSE, kStatePresent},
        {kCategoryInput, kStateAlarm, TRUE, kStatePresent | kStateAlarm},
        {kCategoryInput, kStatePresent, FALSE, kStatePresent},           // output still monitored
        {kCategoryOutput, kStatePresent, FALSE, 0},
    };
    for (const Step& s : steps) {
        Slot(1).SetStateBits(s.category, 0, s.bits, s.on);
        EXPECT_EQ(floor->GetState(), s.floorState);
        EXPECT_EQ(building->GetState(), s.floorState);
        EXPECT_EQ(doc.GetRoot()->GetState(), s.floorState);
    }
}

TEST_F(LiveMap, ASlotOutOfSyncShowsShortNamesAndNoStates)
{
    Slot(3).SetName(kCategorySound, 0, "Hall");
    Slot(3).SetStateBits(kCategorySound, 0, kStatePresent, TRUE);
    // The slot reports kEntry while the document expects kOther in slot 3, and this mismatch is
    // what puts the slot out of sync.
    Slot(3).SetServerGuid(kEntry);
    doc.SetServerGuid(3, kOther);
    CEMapItemObject* sound = AddObject(*doc.GetRoot(), 3, kCategorySound, 0);
    doc.SetActive(TRUE);
    EXPECT_FALSE(Slot(3).IsInSync());
    EXPECT_EQ(sound->GetName(), " S1 ");
    EXPECT_EQ(sound->GetState(), 0u);
    // The change is hidden but not lost: the model stores the bit, and it appears with the present
    // bit once the GUIDs match.
    Slot(3).SetStateBits(kCategorySound, 0, kStateActive, TRUE);
    EXPECT_EQ(sound->GetState(), 0u);

    // The entry the map was made for connects: names and states come.
    Slot(3).SetServerGuid(kOther);
    EXPECT_TRUE(Slot(3).IsInSync());
    EXPECT_EQ(sound->GetName(), " S1 Hall");
    EXPECT_EQ(sound->GetState(), kStatePresent | kStateActive);
}

// Counts the notifications an object gets and passes each on to the base class, so the object
// still updates as usual.
class CountingObject : public CEMapItemObject {
public:
    using CEMapItemObject::CEMapItemObject;
    int changes = 0;
    void OnModelChange(int what, int c, int k, int i) override
    {
        ++changes;
        CEMapItemObject::OnModelChange(what, c, k, i);
    }
};

TEST_F(LiveMap, StateBitsThatDoNotChangeReachNoObject)
{
    auto object = std::make_unique<CountingObject>(0, kCategoryOutput, 4);
    CountingObject* raw = object.get();
    doc.GetRoot()->AddChild(std::move(object));
    doc.SetActive(TRUE);
    Slot(0).SetStateBits(kCategoryOutput, 4, kStateRelayOn, TRUE);
    // One, not two: activation gave the object its values without calling OnModelChange.
    EXPECT_EQ(raw->changes, 1);
    // Setting a bit that is already on and clearing one that is already off both leave the state
    // as it was, so the count stays at 1.
    Slot(0).SetStateBits(kCategoryOutput, 4, kStateRelayOn, TRUE);
    Slot(0).SetStateBits(kCategoryOutput, 4, kStateAlarm, FALSE);
    EXPECT_EQ(raw->changes, 1);
}

TEST(EMapItems, IconsPerCell)
{
    struct Row {
        int category; // -1: a node
        int icons[9];
    };
    const Row rows[] = {
        {-1, {-1, -1, -1, -1, 13, -1, -1, -1, -1}},
        {kCategoryCamera, {1, 0, 7, 2, 8, 6, 3, 4, 5}},
        {kCategorySound, {-1, -1, -1, -1, 9, -1, -1, -1, -1}},
        {kCategoryInput, {-1, -1, -1, -1, 10, -1, -1, -1, -1}},
        {kCategoryOutput, {-1, -1, -1, 11, -1, 12, -1, -1, -1}},
    };
    for (const Row& row : rows) {
        std::unique_ptr<CEMapItem> item;
        if (row.category < 0)
            item = std::make_unique<CEMapItemNode>();
        else
            item = std::make_unique<CEMapItemObject>(0, row.category, 0);
        for (int cell = 0; cell < 9; ++cell)
            EXPECT_EQ(item->GetIconForCell(cell), row.icons[cell]) << row.category << " cell " << cell;
        EXPECT_EQ(item->GetIconForCell(9), -1);
    }
    // Constructed icon types by category.
    EXPECT_EQ(CEMapItemObject().GetIconType(), 8);
    // The type matches the icon of cell 4 in the rows above, except for the output, which has none
    // there and starts with 12, its icon in cell 5.
    EXPECT_EQ(CEMapItemObject(0, kCategorySound, 0).GetIconType(), 9);
    EXPECT_EQ(CEMapItemObject(0, kCategoryInput, 0).GetIconType(), 10);
    EXPECT_EQ(CEMapItemObject(0, kCategoryOutput, 0).GetIconType(), 12);
    EXPECT_EQ(CEMapItemNode().GetIconType(), 13);
}

TEST(EMapItems, ClicksReachTheActionOfTheirCategory)
{
    RecordingAction action;
    CEMapItemNode node;
    AddObject(node, 4, kCategoryCamera, 1)->OnClick(&action);
    AddObject(node, 4, kCategoryCamera, 1)->OnDoubleClick(&action);
    AddObject(node, 5, kCategorySound, 2)->OnClick(&action);
    AddObject(node, 6, kCategoryInput, 3)->OnDoubleClick(&action);
    AddObject(node, 7, kCategoryOutput, 31)->OnClick(&action);
    node.OnDoubleClick(&action);
    // This seventh call must add no entry, so the list below holds six.
    node.GetChild(0)->OnClick(nullptr); // no sink: nothing
    EXPECT_EQ(action.calls,
              (std::vector<std::string>{"camera 4 1", "camera2 4 1", "sound 5 2", "input2 6 3", "output 7 31", "node2 0 0"}));
}

TEST(EMapItems, ChildMovesStopAtTheEnds)
{
    CEMapItemNode node;
    CEMapItem* a = AddNode(node, "a");
    CEMapItem* b = AddNode(node, "b");
    // Both calls push a child past the end it already stands at, and must leave the order a, b.
    node.MoveChildTowardFront(0);
    node.MoveChildTowardEnd(1);
    EXPECT_EQ(node.GetChild(0), a);
    node.MoveChildTowardEnd(0);
    EXPECT_EQ(node.GetChild(0), b);
    EXPECT_EQ(node.GetChild(1), a);
    EXPECT_THROW(node.GetChild(2), std::out_of_range);
    node.RemoveChild(0);
    EXPECT_EQ(node.GetChildCount(), 1);
    EXPECT_EQ(a->GetParent(), &node);
}

TEST(EMapItems, ShortNames)
{
    std::string text;
    CEMapItemObject(0, kCategoryCamera, 2).GetShortName(text);
    EXPECT_EQ(text, " C3 ");
    CEMapItemObject(0, kCategoryOutput, 31).GetShortName(text);
    EXPECT_EQ(text, " O32 ");
    // Category 7 has no short name. As text still holds " O32 " from the call before, the empty
    // result shows that the function clears the string instead of leaving it alone.
    CEMapItemObject(0, 7, 0).GetShortName(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(CreateEMapItem(3), nullptr);
    EXPECT_EQ(CreateEMapItem(1)->GetKind(), 1);
    EXPECT_EQ(CreateEMapItem(2)->GetKind(), 2);
}

TEST(EMapWalks, BackgroundsPruningAndConnections)
{
    constexpr GUID kA = GuidLiteral("aaaaaaaa-0000-0000-0000-000000000001");
    constexpr GUID kB = GuidLiteral("bbbbbbbb-0000-0000-0000-000000000002");
    CEMapModel model;
    CEMapDoc doc;
    doc.GetRoot()->SetBackground(kA);
    CEMapItemNode* first = AddNode(*doc.GetRoot(), "first");
    first->SetBackground(kB);
    CEMapItemNode* empty = AddNode(*first, "no background");
    AddObject(*empty, 0, kCategoryCamera, 0);
    CEMapItemNode* second = AddNode(*doc.GetRoot(), "second");
    second->SetBackground(kA);
    AddObject(*second, 0, kCategoryInput, 1);

    // Starts with an entry that must not survive: the result opens with kA, the root's, so the
    // function replaces the list. The walk takes a parent before its children, skips the node
    // without a background and keeps repeats, which is why kA comes twice.
    std::vector<GUID> ids = {kB};
    CollectBackgroundIds(ids, doc);
    EXPECT_EQ(ids, (std::vector<GUID>{kA, kB, kA}));

    // The camera sits deeper in the tree than the input, so the checks cover two depths. Pruning
    // below therefore looks at slot 9, not at the slot 0 the objects were made with.
    SetConnectionAll(*doc.GetRoot(), 9);
    EXPECT_EQ(static_cast<CEMapItemObject*>(empty->GetChild(0))->GetConnection(), 9);
    EXPECT_EQ(static_cast<CEMapItemObject*>(second->GetChild(0))->GetConnection(), 9);

    // Only the input is present: the camera goes, and with it the plans
    // left empty ("no background"; "first" then has no children either).
    model.GetConn(9).SetStateBits(kCategoryInput, 1, kStatePresent, TRUE);
    // The nodes first and empty leave the tree here, so their pointers must not be used again.
    PruneInactive(*doc.GetRoot(), model);
    ASSERT_EQ(doc.GetRoot()->GetChildCount(), 1);
    EXPECT_EQ(doc.GetRoot()->GetChild(0), second);
}

TEST(EMapPopupList, LimitsAndEnabling)
{
    CEMapPopupList list;
    list.Add(0, 0, 0);
    EXPECT_EQ(list.GetCount(), 0u); // disabled
    list.SetEnabled(TRUE);
    // Entry i becomes slot i / 32 and camera i % 32, so 69 is slot 2, camera 5, and the 70
    // attempts all differ. Those beyond the limit are turned away rather than pushing out old
    // ones, as PopFront below still finds the first.
    for (int i = 0; i < 70; ++i)
        list.Add(i / 32, kCategoryCamera, i % 32);
    list.Add(0, kCategoryCamera, 0); // listed already
    EXPECT_EQ(list.GetCount(), CEMapPopupList::kMaxEntries);

    int c, k, i;
    // ASSERT stops the test on failure, because c, k and i have no value unless PopFront succeeds.
    ASSERT_TRUE(list.PopFront(&c, &k, &i));
    EXPECT_EQ(std::make_tuple(c, k, i), std::make_tuple(0, 0, 0));
    for (int n = 1; n < 60; ++n)
        list.Remove(n / 32, kCategoryCamera, n % 32);
    // The last three stay.
    EXPECT_EQ(list.GetCount(), CEMapPopupList::kKeptEntries);
    // This pair is n = 59 (1 * 32 + 27), already tried by the loop; with three entries left,
    // Remove must not lower the count.
    list.Remove(1, kCategoryCamera, 27);
    EXPECT_EQ(list.GetCount(), 3u);

    list.SetEnabled(FALSE);
    EXPECT_FALSE(list.PopFront(&c, &k, &i));
    list.SetEnabled(TRUE);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(EMapModel, LoadedFlagIsPostedOnChange)
{
    RecordingWindow view;
    CEMapModel model;
    model.SetNotifyTarget(view.Hwnd(), WM_APP + 9);
    model.SetLoaded(1);
    model.SetLoaded(1);
    // The model posts rather than sends, so got stays empty until the queue is dispatched. The
    // second SetLoaded(1) changed nothing and must have posted nothing.
    RecordingWindow::Pump();
    EXPECT_EQ(view.got, (std::vector<Received>{{WM_APP + 9, 1, 0}}));
}

} // namespace

// Pruning asks what the server reports, not what the map bound to the model
// shows: a slot connected to an entry the bound map was not made for (a
// hand-made map, a new server) reads as empty to that map, yet its server
// offers its channels. A slot the model has no report of keeps everything.
TEST(EMapWalks, PruningKeepsWhatTheServerOffersWhateverMapIsBound)
{
    constexpr GUID kServer = GuidLiteral("0a0b0c0d-1111-2222-3333-444444444444");
    CEMapModel model;
    CEMapModelConn& reported = model.GetConn(4);
    reported.SetServerGuid(kServer); // the bound map's slot 4 names no entry
    reported.SetStateBits(kCategoryCamera, 0, kStatePresent, TRUE);
    reported.SetStateBits(kCategoryCamera, 1, kStatePresent | kStateActive, TRUE);
    reported.SetStateBits(kCategoryInput, 0, kStatePresent, TRUE);
    reported.SetStateBits(kCategoryOutput, 0, kStatePresent, FALSE); // reported absent
    // These two preconditions give the test its point: GetState reads 0 for camera 0 although its
    // present bit was set, so pruning by GetState would drop the channels this server offers.
    ASSERT_FALSE(reported.IsInSync());
    ASSERT_EQ(reported.GetState(kCategoryCamera, 0), 0u);

    CEMapDoc doc;
    AddObject(*doc.GetRoot(), 4, kCategoryCamera, 0);
    AddObject(*doc.GetRoot(), 4, kCategoryCamera, 1);
    AddObject(*doc.GetRoot(), 4, kCategoryInput, 0);
    AddObject(*doc.GetRoot(), 4, kCategoryOutput, 0);
    AddObject(*doc.GetRoot(), 4, kCategoryCamera, 5); // the server has no camera 6
    CEMapItemNode* unknown = AddNode(*doc.GetRoot(), "slot without reports");
    AddObject(*unknown, 5, kCategoryCamera, 0);
    AddObject(*unknown, 5, kCategorySound, 3);
    // This object is dropped while the two of slot 5 stay: a slot without reports is not treated
    // like a slot number outside the model.
    AddObject(*unknown, 64, kCategoryCamera, 0); // no such slot

    PruneInactive(*doc.GetRoot(), model);
    std::vector<std::tuple<int, int, int>> kept;
    for (int i = 0; i < doc.GetRoot()->GetChildCount(); ++i)
        if (auto* object = dynamic_cast<CEMapItemObject*>(doc.GetRoot()->GetChild(i)))
            kept.emplace_back(object->GetConnection(), object->GetCategory(), object->GetIndex());
    EXPECT_EQ(kept, (std::vector<std::tuple<int, int, int>>{
                        {4, kCategoryCamera, 0}, {4, kCategoryCamera, 1}, {4, kCategoryInput, 0}}));
    // Three objects plus the node. It is an ASSERT because the next line uses unknown, which would
    // be gone had the node been pruned.
    ASSERT_EQ(doc.GetRoot()->GetChildCount(), 4);
    EXPECT_EQ(unknown->GetChildCount(), 2);
}
