#pragma once
// A retaining dictionary keyed by strings or by integers (the kind is fixed by the first
// insertion and never reset) that iterates in insertion order. Storing another object under
// an existing key keeps that key's place in the order.

#include "kiln/base/KLObject.h"

#include <cstdint>
#include <string>
#include <uthash.h>

namespace kiln
{

class KLArray;
class KLString;

// One entry, owned by its dictionary.
class KLDictElement
{
public:
    const char* getStrKey() const { return m_sKey.c_str(); }
    intptr_t getIntKey() const { return m_iKey; }
    // The value, not retained.
    KLObject* getObject() const { return m_pObject; }

private:
    KLDictElement(const char* pszKey, KLObject* pObject);
    KLDictElement(intptr_t iKey, KLObject* pObject);
    ~KLDictElement() = default;
    KLDictElement(const KLDictElement&) = delete;
    KLDictElement& operator=(const KLDictElement&) = delete;

    // The whole key is kept, however long, so that every stored key can be found again.
    std::string m_sKey;
    intptr_t m_iKey;
    KLObject* m_pObject;

public:
    UT_hash_handle hh;

    friend class KLDictionary;
};

class KLDictionary : public KLObject
{
public:
    enum KLDictType
    {
        kKLDictUnknown = 0,
        kKLDictStr = 1,
        kKLDictInt = 2,
    };

    // The head of the element table, null when empty. Public so that KLDICT_FOREACH can walk it.
    KLDictElement* m_pElements;

    KLDictionary();
    ~KLDictionary() override;

    static KLDictionary* create();
    // A copy of the other dictionary (copies of its values), autoreleased; null for null.
    static KLDictionary* createWithDictionary(KLDictionary* srcDict);
    // The property list of the file as a dictionary, autoreleased; null when it cannot be read.
    static KLDictionary* createWithContentsOfFile(const char* pFileName);
    // The same without touching the autorelease pool: the caller owns the result.
    static KLDictionary* createWithContentsOfFileThreadSafe(const char* pFileName);

    unsigned int count() const;
    KLDictType getDictType() const { return m_eDictType; }

    // The value, not retained; null when absent or when the key is of the other kind.
    KLObject* objectForKey(const std::string& key) const;
    KLObject* objectForKey(intptr_t key) const;
    // The value when it is a KLString, otherwise a new, autoreleased empty string.
    KLString* valueForKey(const std::string& key) const;

    // A null object, and a key of the other kind than the dictionary's, are refused.
    void setObject(KLObject* pObject, const std::string& key);
    void setObject(KLObject* pObject, intptr_t key);
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    // Removes the keys given as KLString elements, in order, stopping at a null element.
    void removeObjectsForKeys(KLArray* pKeyArray);
    void removeAllObjects();
    // The keys in insertion order (KLString or KLInteger), autoreleased; null when empty.
    KLArray* allKeys();

    KLObject* copyWithZone(KLZone* pZone) override;
    void acceptVisitor(KLDataVisitor& visitor) override;

private:
    KLDictionary(const KLDictionary&) = delete;
    KLDictionary& operator=(const KLDictionary&) = delete;

    KLDictElement* findElement(const char* key, size_t keyLen) const;
    KLDictElement* findElement(intptr_t key) const;
    void appendElement(KLDictElement* pElement);
    void removeElement(KLDictElement* pElement);
    // Fixes the table's key kind on first use; false when the table holds the other kind.
    bool claimKeyType(KLDictType type);
    // Stores another value in an existing entry, which keeps its place in the order.
    void replaceObject(KLDictElement* pElement, KLObject* pObject);

    KLDictType m_eDictType;
};

// Used by KLDICT_FOREACH; a null dictionary has no elements.
inline KLDictElement* klDictFirstElement(const KLDictionary* dict)
{
    return dict != nullptr ? dict->m_pElements : nullptr;
}

} // namespace kiln

// Walks a dictionary in insertion order; `el_` is a KLDictElement* variable of the caller
// (a plain name). Removing the element being visited is safe, and so is storing a new value
// under any key present; removing any other element is not.
#define KLDICT_FOREACH(dict_, el_)                                                                                     \
    for (kiln::KLDictElement* klDictNext_##el_ = ((el_) = kiln::klDictFirstElement(dict_), nullptr);                   \
         (el_) != nullptr && (klDictNext_##el_ = static_cast<kiln::KLDictElement*>((el_)->hh.next), true);             \
         (el_) = klDictNext_##el_)
