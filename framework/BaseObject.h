#pragma once
// Base of the self-describing settings objects (photo settings, dome control
// input, display surface, layout list). A subclass names itself and
// exchanges every value once against a CStorage; loading, saving and the text
// operations below all run that one exchange.
//
// Exchange is called on whatever thread loads or saves; the subclass takes
// its own lock around it.

#include "framework/Storage.h"

#include <string>
#include <string_view>

class CBaseObject {
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject() = default;

    // The object's name; also the registry key of its values.
    virtual std::string GetName() const = 0;
    // The description text of one value; true when the object has that key.
    virtual bool DescribeValue(std::string_view key, std::string& out);
    // A help text for the whole object.
    virtual std::string GetDescription() const;
    // Sets one value from text. True only when the object exchanges the key
    // and the text was valid; an invalid text changes nothing.
    virtual bool SetValueText(std::string_view key, std::string_view text);
    // The current value of one key as text; true when the object has that key.
    virtual bool GetValueText(std::string_view key, std::string& out);
    // Calls store.SetName(GetName()) first, then exchanges every value.
    virtual void Exchange(CStorage& store) = 0;
};
