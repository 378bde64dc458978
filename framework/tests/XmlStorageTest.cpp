/*
 * Exercises the XML tree and the storage that reads and writes it. The XmlNode tests build trees
 * in memory and check child indexes, text values, attribute ownership and deep copies. The
 * XmlStorage tests pass such trees through buffers and temporary files, comparing exact output
 * text, file modes and reloaded content. Several tests edit one tree step by step, so the indexes
 * and counts they expect depend on the order of the calls before them.
 */
#include "framework/XmlStorage.h"

#include "framework/Buffer.h"
#include "framework/InterfaceIds.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/base/CodePage.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

std::u16string Str(const WCHAR* s)
{
    // A null string becomes a visible marker, because building a u16string from null is undefined;
    // an unexpected null then shows up as a failed comparison.
    return s ? std::u16string(s) : std::u16string(u"<null>");
}

TComPtr<CBuffer> BufferOf(const std::string& text)
{
    TComPtr<CBuffer> b = ComNew<CBuffer>();
    b->SetSize(static_cast<LONG>(text.size()));
    if (!text.empty())
        std::memcpy(b->GetData(), text.data(), text.size());
    return b;
}

std::string TextOf(CBuffer& b)
{
    return std::string(reinterpret_cast<const char*>(b.GetData()), static_cast<size_t>(b.GetSize()));
}

TEST(XmlNode, ChildrenInsertRemoveAndFind)
{
    CXmlNode root(u"root");
    EXPECT_NE(root.AppendChild(u"a", XML_NODE_ELEMENT), nullptr);
    EXPECT_NE(root.AppendChild(u"c", XML_NODE_ELEMENT), nullptr);
    IXmlNode* b = root.InsertChild(1, u"b", XML_NODE_ELEMENT);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetParent(), static_cast<IXmlNode*>(&root));
    IXmlNode* d = root.InsertChild(3, u"d", XML_NODE_ELEMENT);
    EXPECT_EQ(d, root.GetChild(3)) << "index count appends";
    EXPECT_EQ(root.InsertChild(5, u"x", XML_NODE_ELEMENT), nullptr) << "count + 1 is refused";
    EXPECT_EQ(root.InsertChild(-1, u"x", XML_NODE_ELEMENT), nullptr);
    ASSERT_EQ(root.GetChildCount(), 4);
    EXPECT_EQ(Str(root.GetChild(1)->GetName()), u"b");
    EXPECT_EQ(root.GetChild(4), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);

    EXPECT_EQ(root.FindChild(u"c", nullptr), root.GetChild(2));
    // The second argument is what comes back when no child matches. Passing the root itself tells
    // that fallback apart from a plain null.
    EXPECT_EQ(root.FindChild(u"C", &root), static_cast<IXmlNode*>(&root)) << "names compare exactly";
    EXPECT_EQ(root.FindChild(nullptr, &root), static_cast<IXmlNode*>(&root));

    // Takes a reference of its own before the removal, so that the node can still be examined
    // after the tree has let go of it.
    TComPtr<IXmlNode> held(root.GetChild(1));
    EXPECT_TRUE(root.RemoveChild(1));
    EXPECT_EQ(held->GetParent(), nullptr) << "a removed child forgets its parent";
    EXPECT_EQ(Str(held->GetName()), u"b") << "and lives while someone holds it";
    // Three children are left at indexes 0 to 2, so index 3, valid until the removal, is now out
    // of range.
    EXPECT_FALSE(root.RemoveChild(3));
    EXPECT_EQ(root.GetChildCount(), 3);
}

TEST(XmlNode, TextNodesValuesAndNames)
{
    CXmlNode root(u"root");
    IXmlNode* item = root.AppendChild(u"item", XML_NODE_ELEMENT);
    EXPECT_EQ(item->GetValue(), nullptr);
    // For a text node the first argument is the text itself, not a tag name. The parent's GetValue
    // goes from null to this text once the child exists.
    item->AppendChild(u"abc", XML_NODE_TEXT);
    EXPECT_EQ(Str(item->GetValue()), u"abc");
    EXPECT_EQ(Str(root.GetChildValue(u"item")), u"abc");
    EXPECT_EQ(root.GetChildValue(u"none"), nullptr);

    IXmlNode* text = item->GetChild(0);
    EXPECT_TRUE(text->IsText());
    EXPECT_FALSE(text->IsElement());
    EXPECT_EQ(text->AppendChild(u"x", XML_NODE_ELEMENT), nullptr) << "text nodes have no children";
    EXPECT_EQ(text->InsertCopy(0, &root), nullptr);

    EXPECT_FALSE(root.SetName(u""));
    EXPECT_FALSE(root.SetName(nullptr));
    EXPECT_EQ(Str(root.GetName()), u"root");
    EXPECT_TRUE(root.SetName(u"renamed"));
    EXPECT_TRUE(root.IsName(u"renamed"));
    EXPECT_FALSE(root.IsName(nullptr));
}

TEST(XmlNode, BecomingTextDropsChildrenAndAttributes)
{
    CXmlNode node(u"e");
    node.AppendChild(u"child", XML_NODE_ELEMENT);
    node.GetAttributes()->SetInt(u"n", 1);
    // The change of type alone has to clear both lists; nothing is removed by hand before the
    // counts are checked.
    node.SetType(XML_NODE_TEXT);
    EXPECT_EQ(node.GetChildCount(), 0);
    EXPECT_EQ(node.GetAttributes()->GetCount(), 0);
}

TEST(XmlNode, AttributesAreAggregatedIntoTheNode)
{
    TComPtr<CXmlNode> node = ComNew<CXmlNode>(u"e");
    IArgs* attributes = node->GetAttributes();
    EXPECT_EQ(attributes->AddRef(), 2u) << "AddRef on the list counts on the node, held once by the test";
    EXPECT_EQ(attributes->Release(), 1u);
    IXmlDetach* detach = nullptr;
    ASSERT_EQ(attributes->QueryInterface(IID_IXmlDetach, reinterpret_cast<void**>(&detach)), S_OK);
    // A successful query hands out a reference, which has to be given back or the node would
    // outlive the test's pointer.
    detach->Release();
}

TEST(XmlNode, DeepCopiesIncludingCopiesIntoTheSameTree)
{
    CXmlNode root(u"root");
    IXmlNode* a = root.AppendChild(u"a", XML_NODE_ELEMENT);
    a->GetAttributes()->SetInt(u"n", 5);
    a->AppendChild(u"text", XML_NODE_TEXT);
    a->AppendChild(u"leaf", XML_NODE_ELEMENT);

    // The copy goes in at index 0 and moves the original to index 1. The pointer a still refers to
    // the original, which the later change from 5 to 6 relies on.
    IXmlNode* copy = root.InsertCopy(0, a);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(Str(copy->GetValue()), u"text");
    EXPECT_EQ(Str(copy->GetAttributes()->GetString(u"n", nullptr)), u"5");
    a->GetAttributes()->SetInt(u"n", 6);
    EXPECT_EQ(copy->GetAttributes()->GetInt(u"n", 0, nullptr), 5) << "the copy is independent";

    // A node copied from its own ancestor, and an ancestor from its own
    // descendant, both end with the source's content as it was.
    IXmlNode* leaf = a->GetChild(1);
    // The source contains the node being overwritten, so its content must be captured before leaf
    // changes. Afterwards leaf holds copies of root's two children; child 1 is the copy of a, and
    // that one's child 1 is leaf as it was, still under its old name.
    EXPECT_TRUE(leaf->CopyFrom(&root));
    EXPECT_EQ(Str(leaf->GetName()), u"root");
    EXPECT_EQ(leaf->GetChildCount(), 2);
    EXPECT_EQ(Str(leaf->GetChild(1)->GetChild(1)->GetName()), u"leaf");

    // Here the source lies inside the tree that the copy replaces. Child 0 is the earlier copy of
    // a, so root takes the name a and that node's two children, the text and the leaf. Copying
    // root onto itself must then change nothing.
    EXPECT_TRUE(root.CopyFrom(root.GetChild(0)));
    EXPECT_EQ(Str(root.GetName()), u"a");
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_TRUE(root.CopyFrom(&root));
    EXPECT_EQ(root.GetChildCount(), 2);

    // A null source counts as success and empties the node.
    EXPECT_TRUE(root.CopyFrom(nullptr));
    EXPECT_EQ(root.GetChildCount(), 0);
}

// The bytes c5 82 and c4 85 are the UTF-8 forms of U+0142 and U+0105, which the tests expect after
// loading. The literal is split after \x85 because a hex escape swallows every hex digit that
// follows, and the c of "czenie" is one.
const char kDocument[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<language id=\"pl\" version=\"3\">\n"
                         "\t<!-- a comment -->\n"
                         "\t<text id=\"101\">Po\xc5\x82\xc4\x85" "czenie &amp; rozmowa</text>\n"
                         "\t<group><![CDATA[skipped]]><item/>tail</group>\n"
                         "\t<?pi skipped?>\n"
                         "</language>\n";

TEST(XmlStorage, LoadBufferBuildsTheTreeWithoutCommentsAndSections)
{
    CXmlStorage storage;
    CXmlNode root;
    TComPtr<CBuffer> buffer = BufferOf(kDocument);
    ASSERT_TRUE(storage.LoadBuffer(static_cast<IBuffer*>(buffer.Get()), &root));
    EXPECT_EQ(Str(root.GetName()), u"language");
    EXPECT_EQ(Str(root.GetAttributes()->GetString(u"id", nullptr)), u"pl");
    // The line breaks and tabs between the elements make no text nodes either, or the count would
    // be higher than the two elements text and group.
    ASSERT_EQ(root.GetChildCount(), 2) << "the comment and the instruction are not nodes";
    EXPECT_EQ(Str(root.GetChildValue(u"text")), u"Po\u0142\u0105czenie & rozmowa");
    IXmlNode* group = root.GetChild(1);
    ASSERT_EQ(group->GetChildCount(), 2) << "the character-data section is skipped";
    EXPECT_TRUE(group->GetChild(0)->IsElement());
    EXPECT_EQ(Str(group->GetValue()), u"tail");
}

TEST(XmlStorage, BadInputLeavesFalseAndNoCrash)
{
    CXmlStorage storage;
    CXmlNode root(u"keep");
    CXmlNode notABuffer(u"x");
    EXPECT_FALSE(storage.LoadBuffer(static_cast<IXmlNode*>(&notABuffer), &root));
    EXPECT_FALSE(storage.LoadBuffer(nullptr, &root));
    // In turn: no content, an element never closed, an end tag that does not match, and text
    // without a root element.
    for (const char* text : {"", "<a>", "<a></b>", "just text"}) {
        TComPtr<CBuffer> buffer = BufferOf(text);
        EXPECT_FALSE(storage.LoadBuffer(static_cast<IBuffer*>(buffer.Get()), &root)) << text;
    }
    // None of the refused loads may have touched the target, which still has the name it was built
    // with.
    EXPECT_EQ(Str(root.GetName()), u"keep");
    EXPECT_FALSE(storage.LoadFile(u"/nonexistent/file.xml", &root));

    // The 300 nested elements are all closed properly, so depth is the only ground for refusal.
    // The test does not fix the exact limit.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<d>";
    for (int i = 0; i < 300; ++i)
        deep += "</d>";
    TComPtr<CBuffer> buffer = BufferOf(deep);
    CXmlNode deepRoot;
    EXPECT_FALSE(storage.LoadBuffer(static_cast<IBuffer*>(buffer.Get()), &deepRoot)) << "nesting is bounded";
}

TEST(XmlStorage, EditSaveAndLoadRoundTrip)
{
    CTempFolder folder;
    const std::string path = folder.Write("table.xml", kDocument);
    const std::u16string widePath = Utf8ToWide(path);

    CXmlStorage storage;
    CXmlNode root;
    ASSERT_TRUE(storage.LoadFile(widePath.c_str(), &root));
    IXmlNode* added = root.AppendChild(u"text", XML_NODE_ELEMENT);
    added->GetAttributes()->SetInt(u"id", 102);
    added->GetAttributes()->SetString(u"quote", u"a \"b\" <c>");
    added->AppendChild(u"Zamknij", XML_NODE_TEXT);
    // Removes group, which stands between the original text element and the added one. The added
    // element moves from index 2 to 1, where the reloaded tree is expected to have it.
    root.RemoveChild(1);
    ASSERT_TRUE(storage.SaveFile(widePath.c_str(), &root, FALSE));

    std::stringstream saved;
    saved << std::ifstream(path).rdbuf();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the file begins with the root tag.
    EXPECT_EQ(saved.str().rfind("<language", 0), 0u) << "no declaration: " << saved.str();
    EXPECT_NE(saved.str().find("\n\t<text"), std::string::npos) << "one tab per level";

    CXmlNode again;
    ASSERT_TRUE(storage.LoadFile(widePath.c_str(), &again));
    ASSERT_EQ(again.GetChildCount(), 2);
    IXmlNode* text = again.GetChild(1);
    EXPECT_EQ(Str(text->GetValue()), u"Zamknij");
    EXPECT_EQ(text->GetAttributes()->GetType(u"id"), ARGS_TYPE_STRING) << "numbers come back as strings";
    EXPECT_EQ(Str(text->GetAttributes()->GetString(u"id", nullptr)), u"102");
    // Quotes and angle brackets in an attribute value have to be escaped on saving and restored on
    // loading for this to match.
    EXPECT_EQ(Str(text->GetAttributes()->GetString(u"quote", nullptr)), u"a \"b\" <c>");
    // Two children are now named text; the lookup by name returns the first, not the added one.
    EXPECT_EQ(Str(again.GetChildValue(u"text")), u"Po\u0142\u0105czenie & rozmowa");
}

// Whatever the umask, a saved file is its owner's only, a new one as well
// as one that was there with a wider mode; a save that fails leaves nothing
// of itself behind.
TEST(XmlStorage, SavedFilesAreTheOwnersOnly)
{
    CTempFolder folder;
    CXmlNode root(u"r");
    root.AppendChild(u"c", XML_NODE_ELEMENT)->AppendChild(u"v", XML_NODE_TEXT);
    CXmlStorage storage;
    // With the mask at 0 the process takes no permission bits away, so the 0600 expected below has
    // to come from SaveFile itself. The old mask is kept to be put back afterwards.
    const mode_t savedMask = ::umask(0);
    const std::string fresh = folder.Path() + "/fresh.xml";
    const std::string wide = folder.Write("wide.xml", "<old/>");
    ::chmod(wide.c_str(), 0666);
    for (const std::string& path : {fresh, wide}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(storage.SaveFile(Utf8ToWide(path).c_str(), &root, FALSE));
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask 0777 drops the file-type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::stringstream saved;
        saved << std::ifstream(path).rdbuf();
        EXPECT_EQ(saved.str(), "<r>\n\t<c>v</c>\n</r>\n");
    }
    // A folder in the file's place: refused, and no half-written copy stays.
    const std::string taken = folder.Path() + "/taken.xml";
    // A directory cannot be replaced by a regular file, so this makes the save fail at a path
    // whose parent folder is writable.
    ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
    EXPECT_FALSE(storage.SaveFile(Utf8ToWide(taken).c_str(), &root, FALSE));
    ::umask(savedMask);
    size_t entries = 0;
    // A leftover whose name starts with "taken.xml." adds 100, any other entry 1. One such
    // leftover would give 103 instead of 3; the folder taken.xml has no trailing dot and counts as
    // 1.
    for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
        entries += e.path().filename().string().rfind("taken.xml.", 0) == 0 ? 100 : 1;
    EXPECT_EQ(entries, 3u) << "fresh.xml, wide.xml and the folder taken.xml";
}

TEST(XmlStorage, SaveBufferAppendsAtThePositionWithOrWithoutDeclaration)
{
    CXmlNode root(u"r");
    root.AppendChild(u"c", XML_NODE_ELEMENT)->AppendChild(u"v", XML_NODE_TEXT);
    CXmlStorage storage;

    TComPtr<CBuffer> plain = ComNew<CBuffer>();
    ASSERT_TRUE(storage.SaveBuffer(static_cast<IBuffer*>(plain.Get()), &root, FALSE));
    // The expected layout puts an element that holds only text on one line, indents by one tab per
    // level and ends with a line break.
    EXPECT_EQ(TextOf(*plain), "<r>\n\t<c>v</c>\n</r>\n");

    TComPtr<CBuffer> declared = ComNew<CBuffer>();
    ASSERT_TRUE(storage.SaveBuffer(static_cast<IBuffer*>(declared.Get()), &root, TRUE));
    EXPECT_EQ(TextOf(*declared).rfind("<?xml version=\"1.0\"?>\n<r>", 0), 0u) << TextOf(*declared);

    // The text goes through the stream, after what is already there.
    ASSERT_TRUE(storage.SaveBuffer(static_cast<IBuffer*>(plain.Get()), &root, FALSE));
    // The second save continues where the first one ended, so the buffer holds two complete
    // documents in a row.
    EXPECT_EQ(TextOf(*plain), "<r>\n\t<c>v</c>\n</r>\n<r>\n\t<c>v</c>\n</r>\n");

    CXmlNode loaded;
    // Loads from a fresh buffer with a single document, since plain now has two root elements and
    // is no longer well-formed XML.
    TComPtr<CBuffer> one = BufferOf("<r>\n\t<c>v</c>\n</r>\n");
    ASSERT_TRUE(storage.LoadBuffer(static_cast<IBuffer*>(one.Get()), &loaded));
    EXPECT_EQ(Str(loaded.GetChildValue(u"c")), u"v");
}

TEST(XmlStorage, TreesThatCannotBeWrittenAreRefused)
{
    CXmlStorage storage;
    TComPtr<CBuffer> out = ComNew<CBuffer>();
    // A node built without arguments has no name, so there is no tag to write for it.
    CXmlNode unnamed;
    EXPECT_FALSE(storage.SaveBuffer(static_cast<IBuffer*>(out.Get()), &unnamed, FALSE));
    CXmlNode text(u"just text", XML_NODE_TEXT);
    EXPECT_FALSE(storage.SaveBuffer(static_cast<IBuffer*>(out.Get()), &text, FALSE));
    CXmlNode root(u"r");
    EXPECT_FALSE(storage.SaveBuffer(static_cast<IXmlNode*>(&root), &root, FALSE)) << "not a stream";
    EXPECT_FALSE(storage.SaveFile(u"/nonexistent/dir/x.xml", &root, FALSE));
    // Both refused trees were aimed at this buffer, so its size of 0 shows that they were turned
    // down before any output reached it.
    EXPECT_EQ(out->GetSize(), 0);
}

} // namespace
