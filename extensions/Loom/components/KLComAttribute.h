#pragma once
// The scene component that attaches free-form data to its owner node: the JSON file its
// description names, parsed into a document the component keeps, beside an attribute
// dictionary of its own. Registered with the object factory as "KLComAttribute".

#include "kiln/nodes/KLComponent.h"

#include <rapidjson/document.h>

#include <string>

namespace kiln
{

class KLDictionary;

namespace extension
{

class KLComAttribute : public KLComponent
{
public:
    KLComAttribute();
    ~KLComAttribute() override;

    static KLComAttribute* create();
    static KLObject* createInstance();

    // Creates the empty attribute dictionary.
    bool init() override;
    // Takes a SerializeData*. Any class name is accepted; the file data must name a file of
    // resource type 0. True when the file was read and parsed into the document.
    bool serialize(void* r) override;

    // Parses the file (resolved by the file utilities) into the document. False for an
    // unreadable or empty file, a leading zero byte or a parse error.
    bool readJson(const std::string& fileName);

    KLDictionary* getAttributes() const { return m_pAttributes; }
    // The parsed file; a null value until a file was read.
    const rapidjson::Document& getDocument() const { return m_doc; }

private:
    KLDictionary* m_pAttributes;
    rapidjson::Document m_doc;
};

} // namespace extension
} // namespace kiln
