#include "kiln/script/KLScriptSupport.h"

namespace kiln
{

namespace
{
// Main thread only, like every count of the object model.
int s_nEntryCount = 0;
} // namespace

KLScriptEngineManager* KLScriptEngineManager::sharedManager()
{
    static KLScriptEngineManager* const s_pSharedManager = new KLScriptEngineManager();
    return s_pSharedManager;
}

KLScriptEngineManager::KLScriptEngineManager() : m_pScriptEngine(nullptr) {}

KLScriptHandlerEntry::KLScriptHandlerEntry(int handler) : m_nHandler(handler), m_nEntryId(++s_nEntryCount) {}

KLScriptHandlerEntry::~KLScriptHandlerEntry()
{
    // Only an installed engine holds handlers to remove; without one there is nothing to ask.
    KLScriptEngineProtocol* engine = KLScriptEngineManager::sharedManager()->getScriptEngine();
    if (m_nHandler != 0 && engine != nullptr)
    {
        engine->removeScriptHandler(m_nHandler);
    }
    m_nHandler = 0;
}

KLTouchScriptHandlerEntry* KLTouchScriptHandlerEntry::create(int handler, bool multiTouches, int priority,
                                                             bool swallowsTouches)
{
    KLTouchScriptHandlerEntry* entry = new KLTouchScriptHandlerEntry(handler, multiTouches, priority, swallowsTouches);
    entry->autorelease();
    return entry;
}

KLTouchScriptHandlerEntry::KLTouchScriptHandlerEntry(int handler, bool multiTouches, int priority, bool swallowsTouches)
    : KLScriptHandlerEntry(handler), m_bIsMultiTouches(multiTouches), m_nPriority(priority),
      m_bSwallowsTouches(swallowsTouches)
{
}

} // namespace kiln
