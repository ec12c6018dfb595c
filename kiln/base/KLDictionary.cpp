/*
 * Stores each entry as a heap KLDictElement linked into a uthash table whose head is m_pElements,
 * hashing either the element's own key string or its intptr_t field. A store goes through
 * claimKeyType, then findElement, then appendElement or replaceObject, so each key appears at most
 * once and the dictionary holds one retain per entry. Removal unlinks an entry before deleting it
 * and releasing its value. Copies and key lists are built by walking the table with KLDICT_FOREACH
 * in insertion order.
 */
#include "kiln/base/KLDictionary.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLDataVisitor.h"
#include "kiln/base/KLFileCalls.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLString.h"

#include <cstring>

namespace kiln
{

KLDictElement::KLDictElement(const char* pszKey, KLObject* pObject) : m_sKey(pszKey), m_iKey(0), m_pObject(pObject)
{
    // The hash handle starts zeroed; appendElement fills it when the entry is linked.
    std::memset(&hh, 0, sizeof(hh));
}

// m_sKey stays empty here: an integer table hashes the bytes of m_iKey instead.
KLDictElement::KLDictElement(intptr_t iKey, KLObject* pObject) : m_iKey(iKey), m_pObject(pObject)
{
    std::memset(&hh, 0, sizeof(hh));
}

// The key kind stays unknown until the first accepted setObject.
KLDictionary::KLDictionary() : m_pElements(nullptr), m_eDictType(kKLDictUnknown) {}

KLDictionary::~KLDictionary()
{
    removeAllObjects();
}

KLDictionary* KLDictionary::create()
{
    KLDictionary* pRet = new KLDictionary();
    pRet->autorelease();
    return pRet;
}

KLDictionary* KLDictionary::createWithDictionary(KLDictionary* srcDict)
{
    if (srcDict == nullptr)
    {
        return nullptr;
    }
    // The result is autoreleased, so the caller does not own it.
    KLObject* pRet = srcDict->copy();
    pRet->autorelease();
    return static_cast<KLDictionary*>(pRet);
}

KLDictionary* KLDictionary::createWithContentsOfFileThreadSafe(const char* pFileName)
{
    if (pFileName == nullptr)
    {
        return nullptr;
    }
    // With the default file calls installed, every file reads as missing and this returns null.
    return klFileCalls().createDictionaryWithContentsOfFile(pFileName);
}

KLDictionary* KLDictionary::createWithContentsOfFile(const char* pFileName)
{
    // Only a non-null result is autoreleased.
    KLDictionary* pRet = createWithContentsOfFileThreadSafe(pFileName);
    if (pRet != nullptr)
    {
        pRet->autorelease();
    }
    return pRet;
}

unsigned int KLDictionary::count() const
{
    return HASH_COUNT(m_pElements);
}

KLDictElement* KLDictionary::findElement(const char* key, size_t keyLen) const
{
    KLDictElement* pElement = nullptr;
    // Matches on byte content and length, so "ab" finds only a key stored with exactly those two
    // bytes.
    HASH_FIND(hh, m_pElements, key, keyLen, pElement);
    return pElement;
}

KLDictElement* KLDictionary::findElement(intptr_t key) const
{
    KLDictElement* pElement = nullptr;
    // Hashes the key's own bytes, the same way appendElement adds m_iKey, so integer keys match by
    // value.
    HASH_FIND(hh, m_pElements, &key, sizeof(key), pElement);
    return pElement;
}

KLObject* KLDictionary::objectForKey(const std::string& key) const
{
    // A dictionary that is integer-keyed or still empty of any kind answers null.
    if (m_eDictType != kKLDictStr)
    {
        return nullptr;
    }
    // Keys are text: they end at the first zero byte.
    const char* text = key.c_str();
    KLDictElement* pElement = findElement(text, std::strlen(text));
    return pElement != nullptr ? pElement->m_pObject : nullptr;
}

KLObject* KLDictionary::objectForKey(intptr_t key) const
{
    if (m_eDictType != kKLDictInt)
    {
        return nullptr;
    }
    KLDictElement* pElement = findElement(key);
    return pElement != nullptr ? pElement->m_pObject : nullptr;
}

KLString* KLDictionary::valueForKey(const std::string& key) const
{
    KLString* pStr = dynamic_cast<KLString*>(objectForKey(key));
    // An absent key, a non-string value and a key of the wrong kind all give the same empty
    // string.
    return pStr != nullptr ? pStr : KLString::create("");
}

void KLDictionary::appendElement(KLDictElement* pElement)
{
    // The dictionary takes one reference per entry; removeElement or replaceObject gives it back.
    pElement->m_pObject->retain();
    if (m_eDictType == kKLDictStr)
    {
        // The table keeps a pointer to the key, not a copy. m_sKey lives inside the element, so
        // the pointer stays valid until the element is deleted. The length leaves out the zero
        // byte, matching findElement's strlen.
        HASH_ADD_KEYPTR(hh, m_pElements, pElement->m_sKey.c_str(), pElement->m_sKey.length(), pElement);
    }
    else
    {
        HASH_ADD_KEYPTR(hh, m_pElements, &pElement->m_iKey, sizeof(pElement->m_iKey), pElement);
    }
}

void KLDictionary::removeElement(KLDictElement* pElement)
{
    // Unlink before the release: destroying the value may reach this dictionary again.
    HASH_DEL(m_pElements, pElement);
    KLObject* pObject = pElement->m_pObject;
    // The value was saved first because deleting the element frees the field that held it.
    delete pElement;
    pObject->release();
}

bool KLDictionary::claimKeyType(KLDictType type)
{
    if (m_eDictType == kKLDictUnknown)
    {
        // The first caller decides. For example, setObject(x, "a") on a new dictionary fixes
        // kKLDictStr, and a later setObject(y, 5) then gets false.
        m_eDictType = type;
    }
    // One table holds one kind of key; mixing them would make keys unreadable.
    return m_eDictType == type;
}

void KLDictionary::replaceObject(KLDictElement* pElement, KLObject* pObject)
{
    // The entry keeps its place, so a walk that stores under the keys it visits reaches each
    // key once. The new value is held before the old one goes: the old one may own it, and
    // its release may reach this dictionary again.
    KLObject* pOld = pElement->m_pObject;
    pObject->retain();
    pElement->m_pObject = pObject;
    pOld->release();
}

void KLDictionary::setObject(KLObject* pObject, const std::string& key)
{
    // A null object is refused before the kind is claimed, so it leaves an empty dictionary's kind
    // unknown.
    if (pObject == nullptr || !claimKeyType(kKLDictStr))
    {
        return;
    }
    const char* text = key.c_str();
    KLDictElement* pElement = findElement(text, std::strlen(text));
    if (pElement == nullptr)
    {
        // The element copies the text, so the caller's string need not outlive the call.
        appendElement(new KLDictElement(text, pObject));
    }
    else if (pElement->m_pObject != pObject)
    {
        // Storing the object already held under the key changes nothing.
        replaceObject(pElement, pObject);
    }
}

void KLDictionary::setObject(KLObject* pObject, intptr_t key)
{
    if (pObject == nullptr || !claimKeyType(kKLDictInt))
    {
        return;
    }
    KLDictElement* pElement = findElement(key);
    if (pElement == nullptr)
    {
        // Like the string path: a new key is appended at the end of the order.
        appendElement(new KLDictElement(key, pObject));
    }
    else if (pElement->m_pObject != pObject)
    {
        replaceObject(pElement, pObject);
    }
}

void KLDictionary::removeObjectForKey(const std::string& key)
{
    if (m_eDictType != kKLDictStr)
    {
        return;
    }
    const char* text = key.c_str();
    KLDictElement* pElement = findElement(text, std::strlen(text));
    if (pElement != nullptr)
    {
        removeElement(pElement);
    }
}

void KLDictionary::removeObjectForKey(intptr_t key)
{
    if (m_eDictType != kKLDictInt)
    {
        return;
    }
    KLDictElement* pElement = findElement(key);
    if (pElement != nullptr)
    {
        removeElement(pElement);
    }
}

void KLDictionary::removeObjectsForKeys(KLArray* pKeyArray)
{
    KLObject* pObj = nullptr;
    KLARRAY_FOREACH(pKeyArray, pObj)
    {
        // Only KLString elements name keys; any other element, such as a KLInteger, is skipped.
        KLString* pKey = dynamic_cast<KLString*>(pObj);
        if (pKey != nullptr)
        {
            removeObjectForKey(pKey->m_sString);
        }
    }
}

void KLDictionary::removeAllObjects()
{
    // Always the current head: releasing a value may remove other entries meanwhile.
    while (m_pElements != nullptr)
    {
        // The key kind is kept, so an emptied dictionary still refuses the other kind.
        removeElement(m_pElements);
    }
}

KLArray* KLDictionary::allKeys()
{
    unsigned int n = count();
    if (n == 0)
    {
        // An empty dictionary gives null, not an empty array.
        return nullptr;
    }
    KLArray* pArray = KLArray::createWithCapacity(n);
    KLDictElement* pElement = nullptr;
    KLDICT_FOREACH(this, pElement)
    {
        KLObject* pKey = nullptr;
        if (m_eDictType == kKLDictStr)
        {
            pKey = new KLString(pElement->m_sKey);
        }
        else
        {
            // KLInteger holds an int, so the key is cast to int here.
            pKey = new KLInteger(static_cast<int>(pElement->m_iKey));
        }
        pArray->addObject(pKey);
        pKey->release();
    }
    return pArray;
}

KLObject* KLDictionary::copyWithZone(KLZone* /*pZone*/)
{
    // The copy's key kind is fixed by its first setObject. If no value can be copied, it stays
    // unknown.
    KLDictionary* pNew = new KLDictionary();
    KLDictElement* pElement = nullptr;
    KLDICT_FOREACH(this, pElement)
    {
        KLObject* pCopy = pElement->m_pObject->copy();
        // A value whose class cannot be copied has no copy to hold: it is left out.
        if (pCopy == nullptr)
        {
            continue;
        }
        if (m_eDictType == kKLDictStr)
        {
            pNew->setObject(pCopy, pElement->m_sKey);
        }
        else
        {
            pNew->setObject(pCopy, pElement->m_iKey);
        }
        // setObject retained the copy through appendElement, so this drops the reference taken
        // from copy().
        pCopy->release();
    }
    // Not autoreleased: createWithDictionary does that for its caller.
    return pNew;
}

void KLDictionary::acceptVisitor(KLDataVisitor& visitor)
{
    // Reaches the KLDictionary overload, which falls back to visitObject unless the visitor
    // overrides it.
    visitor.visit(this);
}

} // namespace kiln
