/*
 * Translates between IXmlNode trees and pugixml documents, one recursive function for each
 * direction. Loading parses a buffer or file into a document, and LoadDocument lets Fill copy its
 * element into the caller's root. Saving goes the other way: BuildDocument and Write make a
 * complete document, which is turned into UTF-8 text in memory and only then sent to the stream or
 * file. Running out of memory is reported as FALSE.
 */
#include "framework/XmlStorage.h"

#include "framework/Buffer.h"
#include "framework/InterfaceIds.h"
#include "framework/Stream.h"
#include "framework/StringList.h"
#include "platform/base/CodePage.h"
#include "platform/base/WString.h"
#include "platform/sys/SafeFile.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

namespace {

// Deeper documents are refused: filling and freeing a tree recurse once per
// level, and no table the programs read comes near this.
constexpr int kMaxDepth = 256;

std::u16string Wide(const char* utf8)
{
    return Utf8ToWide(utf8 ? utf8 : "");
}

std::string Utf8(const WCHAR* text)
{
    return text ? WideToUtf8(std::u16string_view(text, WStrLen(text))) : std::string();
}

// Copies source into node, then appends and fills one child at a time. The node is not emptied
// first, so new children follow those that root already has. A failure returns at once and leaves
// in place what was filled so far.
bool Fill(IXmlNode* node, const pugi::xml_node& source, int depth)
{
    if (!source)
        return true;
    // The document element has depth 0, so depth 256 is still accepted and 257 makes the whole
    // load fail.
    if (depth > kMaxDepth)
        return false;
    const std::u16string name = Wide(source.type() == pugi::node_pcdata ? source.value() : source.name());
    // SetName refuses an empty name, so a child appended with an empty name simply keeps it.
    node->SetName(name.c_str());
    if (IArgs* attributes = node->GetAttributes())
        for (const pugi::xml_attribute& a : source.attributes())
            attributes->SetString(Wide(a.name()).c_str(), Wide(a.value()).c_str());
    for (const pugi::xml_node& child : source.children()) {
        // Other kinds of node are skipped without failing the load. Character-data sections do
        // reach this loop, since parse_default keeps them as nodes of their own.
        int type;
        if (child.type() == pugi::node_element)
            type = XML_NODE_ELEMENT;
        else if (child.type() == pugi::node_pcdata)
            type = XML_NODE_TEXT;
        else
            continue;
        // Appended with an empty name; the recursive call then sets the real name or text.
        IXmlNode* added = node->AppendChild(u"", type);
        if (!added || !Fill(added, child, depth + 1))
            return false;
    }
    return true;
}

// Writes node into target, which the caller has already created with the matching kind. The first
// failure ends the whole conversion.
bool Write(IXmlNode* node, pugi::xml_node target)
{
    // BuildDocument always creates an element for the root, and pugixml refuses a value on an
    // element, so a tree whose root is a text node fails here.
    if (node->IsText())
        return target.set_value(Utf8(node->GetName()).c_str());
    const std::string name = Utf8(node->GetName());
    // InsertChild accepts an empty name, but an element without one cannot be written as XML, so
    // it fails the save.
    if (name.empty() || !target.set_name(name.c_str()))
        return false;
    if (IArgs* attributes = node->GetAttributes()) {
        CStringListTmp names;
        attributes->GetNames(&names);
        for (int i = 0; i < names.GetCount(); ++i) {
            const WCHAR* key = names.GetAt(i);
            pugi::xml_attribute a = target.append_attribute(Utf8(key).c_str());
            if (!a || !a.set_value(Utf8(attributes->GetString(key, u"")).c_str()))
                return false;
        }
    }
    const int count = node->GetChildCount();
    for (int i = 0; i < count; ++i) {
        IXmlNode* child = node->GetChild(i);
        if (!child)
            return false;
        pugi::xml_node out = target.append_child(child->IsText() ? pugi::node_pcdata : pugi::node_element);
        if (!out || !Write(child, out))
            return false;
    }
    return true;
}

bool LoadDocument(const pugi::xml_document& doc, IXmlNode* root)
{
    const pugi::xml_node element = doc.document_element();
    return element && Fill(root, element, 0);
}

bool BuildDocument(pugi::xml_document& doc, IXmlNode* root)
{
    pugi::xml_node element = doc.append_child(pugi::node_element);
    return element && Write(root, element);
}

unsigned SaveFlags(BOOL declaration)
{
    // pugixml adds a declaration by itself unless told not to, hence the flag is set when the
    // caller wants none.
    return pugi::format_indent | (declaration ? 0u : pugi::format_no_declaration);
}

} // namespace

HRESULT CXmlStorage::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_IXmlStorage, static_cast<IXmlStorage*>(this)}});
}

BOOL CXmlStorage::LoadBuffer(IUnknown* object, IXmlNode* root)
{
    if (!root)
        return FALSE;
    try {
        TComPtr<IBuffer> buffer = ComQuery<IBuffer>(object, IID_IBuffer);
        // The size is checked while still signed; a negative one would turn into a huge length in
        // the cast to size_t below.
        if (!buffer || buffer->GetSize() <= 0 || !buffer->GetData())
            return FALSE;
        pugi::xml_document doc;
        if (!doc.load_buffer(buffer->GetData(), static_cast<size_t>(buffer->GetSize()), pugi::parse_default,
                             pugi::encoding_auto))
            return FALSE;
        // Fill works directly on root, so after FALSE the root may hold part of the document, for
        // instance when it was nested too deeply.
        return LoadDocument(doc, root) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL CXmlStorage::LoadFile(const WCHAR* path, IXmlNode* root)
{
    if (!path || !root)
        return FALSE;
    try {
        pugi::xml_document doc;
        if (!doc.load_file(Utf8(path).c_str(), pugi::parse_default, pugi::encoding_auto))
            return FALSE;
        return LoadDocument(doc, root) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL CXmlStorage::SaveBuffer(IUnknown* object, IXmlNode* root, BOOL declaration)
{
    if (!root)
        return FALSE;
    try {
        TComPtr<IStream> stream = ComQuery<IStream>(object, IID_IStream);
        if (!stream)
            return FALSE;
        pugi::xml_document doc;
        // The document is completed before the stream is written, so a tree that cannot be
        // converted leaves the stream untouched.
        if (!BuildDocument(doc, root))
            return FALSE;
        std::ostringstream text;
        doc.save(text, "\t", SaveFlags(declaration), pugi::encoding_utf8);
        const std::string bytes = text.str();
        ULONG written = 0;
        if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)))
            return FALSE;
        // A stream may report success and yet take fewer bytes; only the full count is a success.
        return written == bytes.size() ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

BOOL CXmlStorage::SaveFile(const WCHAR* path, IXmlNode* root, BOOL declaration)
{
    if (!path || !root)
        return FALSE;
    try {
        pugi::xml_document doc;
        // Conversion comes before any file access, so a tree that fails here does not touch the
        // existing file.
        if (!BuildDocument(doc, root))
            return FALSE;
        std::ostringstream text;
        doc.save(text, "\t", SaveFlags(declaration), pugi::encoding_utf8);
        // Readable by its owner only, whatever the umask: the settings in it
        // are the user's alone; a failed or interrupted save leaves the
        // previous file whole.
        return WriteFileReplacing(Utf8(path), text.str(), 0600) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}
