#pragma once
// Converts XML node trees (XmlNode.h) to and from XML text in files and byte
// buffers, through pugixml. Parsing detects the text's encoding; names and
// texts are UTF-16 in the tree and UTF-8 in the files this class writes.
// Comments, processing instructions, declarations and character-data
// sections are not part of the tree. No exception leaves this class; a
// storage object is used by one thread.

#include "framework/ComBase.h"
#include "framework/ComPtr.h"
#include "framework/XmlNode.h"

struct IXmlStorage : IUnknown {
    // Parses the bytes of an object that answers IBuffer and fills root from
    // the document's element. False when the object is no buffer or the text
    // does not parse.
    virtual BOOL LoadBuffer(IUnknown* object, IXmlNode* root) = 0;
    // False when the file cannot be read or parsed.
    virtual BOOL LoadFile(const WCHAR* path, IXmlNode* root) = 0;
    // Writes the XML text through the IStream of the object, at its position.
    virtual BOOL SaveBuffer(IUnknown* object, IXmlNode* root, BOOL declaration) = 0;
    // False when the tree cannot be converted or the file not written.
    virtual BOOL SaveFile(const WCHAR* path, IXmlNode* root, BOOL declaration) = 0;
};

class CXmlStorage : public TComImpl<IXmlStorage> {
public:
    // An optional counted pointer kept for the object's life.
    explicit CXmlStorage(IUnknown* context = nullptr) : m_pContext(context) {}
    ~CXmlStorage() override = default;

    BOOL LoadBuffer(IUnknown* object, IXmlNode* root) override;
    BOOL LoadFile(const WCHAR* path, IXmlNode* root) override;
    BOOL SaveBuffer(IUnknown* object, IXmlNode* root, BOOL declaration) override;
    BOOL SaveFile(const WCHAR* path, IXmlNode* root, BOOL declaration) override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

private:
    TComPtr<IUnknown> m_pContext;
};
