#include "kiln/nodes/KLNode.h"

#include "kiln/actions/KLActionManager.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLArrayHeldCopy.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/gl/KLCamera.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/nodes/KLComponentContainer.h"
#include "kiln/nodes/KLGrid.h"
#include "kiln/script/KLScriptSupport.h"

#include <cmath>

namespace kiln
{

namespace
{
// Stamps nodes as they are added or reordered; the first stamp is 1.
unsigned int s_globalOrderOfArrival = 1;

constexpr float kDegreesToRadians = 0.017453292f;

KLScriptEngineProtocol* scriptEngine()
{
    return KLScriptEngineManager::sharedManager()->getScriptEngine();
}

inline KLNode* childAt(const KLArray* children, unsigned int index)
{
    return static_cast<KLNode*>(children->objectAtIndex(index));
}

inline unsigned int changesOf(const KLArray* children)
{
    return children->m_pData->changes;
}

// Calls `call` on each child `parent` has when the walk starts that is still its child when its
// turn comes.
template <class Call> void forEachChild(KLNode* parent, const KLArray* children, Call call)
{
    // Safe: a call that removes any child, itself or all of them changes nothing of this held copy.
    const KLArrayHeldCopy<KLNode> walk(children);
    for (KLNode* child : walk.items())
    {
        if (child->getParent() == parent)
        {
            call(child);
        }
    }
}

bool hasChildOf(const KLNode* parent, const KLArray* children)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(children, object)
    {
        if (static_cast<KLNode*>(object)->getParent() == parent)
        {
            return true;
        }
    }
    return false;
}
} // namespace

KLNode::KLNode()
    : m_fRotationX(0.0f), m_fRotationY(0.0f), m_fScaleX(1.0f), m_fScaleY(1.0f), m_fVertexZ(0.0f),
      m_obPosition(KLPointZero), m_fSkewX(0.0f), m_fSkewY(0.0f), m_obAnchorPointInPoints(KLPointZero),
      m_obAnchorPoint(KLPointZero), m_obContentSize(KLSizeZero),
      m_sAdditionalTransform(KLAffineTransformMakeIdentity()), m_sTransform(KLAffineTransformMakeIdentity()),
      m_sInverse(KLAffineTransformMakeIdentity()), m_uColorPass(0), m_pCamera(nullptr), m_pGrid(nullptr), m_nZOrder(0),
      m_uOpacityPass(0), m_pChildren(nullptr), m_pParent(nullptr), m_nTag(kKLNodeTagInvalid),
      m_uOpacityModifyRGBPass(0), m_pUserData(nullptr), m_pUserObject(nullptr), m_pShaderProgram(nullptr),
      m_eGLServerState(0), m_uOrderOfArrival(0), m_pScheduler(nullptr), m_pActionManager(nullptr), m_bRunning(false),
      m_bLeaving(false), m_bTransformDirty(true), m_bInverseDirty(true), m_bAdditionalTransformDirty(false),
      m_bVisible(true), m_bIgnoreAnchorPointForPosition(false), m_bReorderChildDirty(false), m_nScriptHandler(0),
      m_nUpdateScriptHandler(0), m_eScriptType(0), m_uVisitPass(0), m_pComponentContainer(nullptr)
{
    m_bEnterDone = false;
    m_bEntering = false;
    m_bExiting = false;
    m_bExitStarted = false;
    m_bExitStarting = false;
    m_bCleanupOwed = false;
    m_bHasBeenOnStage = false;
    KLDirector* director = KLDirector::sharedDirector();
    m_pActionManager = director->getActionManager();
    if (m_pActionManager != nullptr)
    {
        m_pActionManager->retain();
    }
    m_pScheduler = director->getScheduler();
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->retain();
    }
    KLScriptEngineProtocol* engine = scriptEngine();
    m_eScriptType = engine != nullptr ? engine->getScriptType() : 0;
    m_pComponentContainer = new KLComponentContainer(this);
}

KLNode::~KLNode()
{
    unregisterScriptHandler();
    if (m_nUpdateScriptHandler != 0)
    {
        if (KLScriptEngineProtocol* engine = scriptEngine())
        {
            engine->removeScriptHandler(m_nUpdateScriptHandler);
        }
        m_nUpdateScriptHandler = 0;
    }

    // Removing the components unschedules this node's update through the scheduler, so the
    // components go while the node still holds its scheduler.
    if (m_pComponentContainer != nullptr)
    {
        m_pComponentContainer->removeAll();
        delete m_pComponentContainer;
        m_pComponentContainer = nullptr;
    }

    if (m_pActionManager != nullptr)
    {
        m_pActionManager->release();
    }
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->release();
    }
    if (m_pCamera != nullptr)
    {
        m_pCamera->release();
    }
    if (m_pGrid != nullptr)
    {
        m_pGrid->release();
    }
    if (m_pShaderProgram != nullptr)
    {
        m_pShaderProgram->release();
    }
    if (m_pUserObject != nullptr)
    {
        m_pUserObject->release();
    }

    if (m_pChildren != nullptr)
    {
        KLObject* object = nullptr;
        KLARRAY_FOREACH(m_pChildren, object)
        {
            static_cast<KLNode*>(object)->m_pParent = nullptr;
        }
        m_pChildren->release();
    }
}

KLNode* KLNode::create()
{
    KLNode* node = new KLNode();
    if (!node->init())
    {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

void KLNode::update(float dt)
{
    if (m_nUpdateScriptHandler != 0)
    {
        if (KLScriptEngineProtocol* engine = scriptEngine())
        {
            engine->executeSchedule(m_nUpdateScriptHandler, dt, this);
        }
    }
    if (!m_pComponentContainer->isEmpty())
    {
        m_pComponentContainer->visit(dt);
    }
}

bool KLNode::init()
{
    return true;
}

void KLNode::setTransformDirty()
{
    m_bTransformDirty = true;
    m_bInverseDirty = true;
}

// --- Properties --------------------------------------------------------------------------------

void KLNode::setZOrder(int nZOrder)
{
    // The parent hears of the new z while the child still has the old one: a parent that leaves a child alone when
    // asked for the z it has (a sprite, a batch) compares the two.
    if (m_pParent != nullptr)
    {
        m_pParent->reorderChild(this, nZOrder);
    }
    _setZOrder(nZOrder);
}

void KLNode::_setZOrder(int z)
{
    m_nZOrder = z;
}

int KLNode::getZOrder() const
{
    return m_nZOrder;
}

void KLNode::setVertexZ(float vertexZ)
{
    m_fVertexZ = vertexZ;
}

float KLNode::getVertexZ() const
{
    return m_fVertexZ;
}

void KLNode::setScaleX(float fScaleX)
{
    m_fScaleX = fScaleX;
    setTransformDirty();
}

float KLNode::getScaleX() const
{
    return m_fScaleX;
}

void KLNode::setScaleY(float fScaleY)
{
    m_fScaleY = fScaleY;
    setTransformDirty();
}

float KLNode::getScaleY() const
{
    return m_fScaleY;
}

void KLNode::setScale(float scale)
{
    m_fScaleX = m_fScaleY = scale;
    setTransformDirty();
}

float KLNode::getScale() const
{
    return m_fScaleX;
}

void KLNode::setScale(float fScaleX, float fScaleY)
{
    m_fScaleX = fScaleX;
    m_fScaleY = fScaleY;
    setTransformDirty();
}

void KLNode::setPosition(const KLPoint& position)
{
    m_obPosition = position;
    setTransformDirty();
}

const KLPoint& KLNode::getPosition() const
{
    return m_obPosition;
}

void KLNode::setPosition(float x, float y)
{
    setPosition(KLPoint(x, y));
}

void KLNode::getPosition(float* x, float* y) const
{
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

void KLNode::setPositionX(float x)
{
    setPosition(KLPoint(x, m_obPosition.y));
}

float KLNode::getPositionX() const
{
    return m_obPosition.x;
}

void KLNode::setPositionY(float y)
{
    setPosition(KLPoint(m_obPosition.x, y));
}

float KLNode::getPositionY() const
{
    return m_obPosition.y;
}

void KLNode::setSkewX(float fSkewX)
{
    m_fSkewX = fSkewX;
    setTransformDirty();
}

float KLNode::getSkewX() const
{
    return m_fSkewX;
}

void KLNode::setSkewY(float fSkewY)
{
    m_fSkewY = fSkewY;
    setTransformDirty();
}

float KLNode::getSkewY() const
{
    return m_fSkewY;
}

void KLNode::setAnchorPoint(const KLPoint& point)
{
    if (point.equals(m_obAnchorPoint))
    {
        return;
    }
    m_obAnchorPoint = point;
    m_obAnchorPointInPoints =
        KLPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
    setTransformDirty();
}

const KLPoint& KLNode::getAnchorPoint() const
{
    return m_obAnchorPoint;
}

const KLPoint& KLNode::getAnchorPointInPoints() const
{
    return m_obAnchorPointInPoints;
}

void KLNode::setContentSize(const KLSize& contentSize)
{
    if (contentSize.equals(m_obContentSize))
    {
        return;
    }
    m_obContentSize = contentSize;
    m_obAnchorPointInPoints =
        KLPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
    setTransformDirty();
}

const KLSize& KLNode::getContentSize() const
{
    return m_obContentSize;
}

void KLNode::setVisible(bool visible)
{
    m_bVisible = visible;
}

bool KLNode::isVisible() const
{
    return m_bVisible;
}

void KLNode::setRotation(float fRotation)
{
    m_fRotationX = m_fRotationY = fRotation;
    setTransformDirty();
}

float KLNode::getRotation() const
{
    return m_fRotationX;
}

void KLNode::setRotationX(float fRotationX)
{
    m_fRotationX = fRotationX;
    setTransformDirty();
}

float KLNode::getRotationX() const
{
    return m_fRotationX;
}

void KLNode::setRotationY(float fRotationY)
{
    m_fRotationY = fRotationY;
    setTransformDirty();
}

float KLNode::getRotationY() const
{
    return m_fRotationY;
}

void KLNode::setOrderOfArrival(unsigned int uOrderOfArrival)
{
    m_uOrderOfArrival = uOrderOfArrival;
}

unsigned int KLNode::getOrderOfArrival() const
{
    return m_uOrderOfArrival;
}

void KLNode::setGLServerState(int glServerState)
{
    m_eGLServerState = glServerState;
}

int KLNode::getGLServerState() const
{
    return m_eGLServerState;
}

void KLNode::ignoreAnchorPointForPosition(bool ignore)
{
    if (ignore != m_bIgnoreAnchorPointForPosition)
    {
        m_bIgnoreAnchorPointForPosition = ignore;
        setTransformDirty();
    }
}

bool KLNode::isIgnoreAnchorPointForPosition() const
{
    return m_bIgnoreAnchorPointForPosition;
}

// --- Children ----------------------------------------------------------------------------------

void KLNode::childrenAlloc()
{
    m_pChildren = new KLArray();
    m_pChildren->initWithCapacity(4);
}

bool KLNode::isSelfOrAncestor(const KLNode* node) const
{
    for (const KLNode* p = this; p != nullptr; p = p->m_pParent)
    {
        if (p == node)
        {
            return true;
        }
    }
    return false;
}

void KLNode::addChild(KLNode* child)
{
    if (child == nullptr)
    {
        return;
    }
    addChild(child, child->getZOrder(), child->getTag());
}

void KLNode::addChild(KLNode* child, int zOrder)
{
    if (child == nullptr)
    {
        return;
    }
    addChild(child, zOrder, child->getTag());
}

void KLNode::addChild(KLNode* child, int zOrder, int tag)
{
    // A node in two child lists, or in its own subtree, would be entered, visited and released
    // twice or forever.
    if (child == nullptr || child->m_pParent != nullptr || isSelfOrAncestor(child))
    {
        return;
    }
    if (m_pChildren == nullptr)
    {
        childrenAlloc();
    }
    m_bReorderChildDirty = true;
    m_pChildren->addObject(child);
    child->_setZOrder(zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    // A child whose own onEnter or onExit has yet to reach its base call is settled here when that call ends.
    if (m_bRunning && !child->awaitsItsBaseCall())
    {
        // Its calls may take the child out again and let it go: it gets each only while it is still here.
        child->retain();
        // Still running where it was (its exit calls under way moved it here): it leaves there first.
        if (child->m_bRunning)
        {
            exitChild(child);
        }
        if (child->m_pParent == this && m_bRunning && !child->m_bRunning)
        {
            enterChild(child);
        }
        if (child->m_pParent == this && child->m_bRunning && !child->m_bEnterDone)
        {
            child->onEnterTransitionDidFinish();
        }
        child->release();
    }
}

KLNode* KLNode::getChildByTag(int tag)
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pChildren, object)
    {
        KLNode* child = static_cast<KLNode*>(object);
        if (child->m_nTag == tag)
        {
            return child;
        }
    }
    return nullptr;
}

KLArray* KLNode::getChildren() const
{
    return m_pChildren;
}

unsigned int KLNode::getChildrenCount() const
{
    return m_pChildren != nullptr ? m_pChildren->count() : 0;
}

void KLNode::setParent(KLNode* parent)
{
    m_pParent = parent;
}

KLNode* KLNode::getParent() const
{
    return m_pParent;
}

void KLNode::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void KLNode::removeFromParentAndCleanup(bool cleanup)
{
    if (m_pParent != nullptr)
    {
        m_pParent->removeChild(this, cleanup);
    }
}

void KLNode::removeChild(KLNode* child)
{
    removeChild(child, true);
}

void KLNode::removeChild(KLNode* child, bool cleanup)
{
    // A child that removeAllChildren has already let go of stays in the list, without this parent,
    // until the list is emptied: it is no child any more.
    if (m_pChildren == nullptr || child == nullptr || child->m_pParent != this)
    {
        return;
    }
    if (m_pChildren->containsObject(child))
    {
        detachChild(child, cleanup);
    }
}

void KLNode::detachChild(KLNode* child, bool doCleanup)
{
    // The exit callbacks may remove the child themselves, or let go of this parent: both must outlive them.
    holdForRemoval();
    child->retain();
    sendExitCalls(child);
    if (!movedAway(child) && doCleanup)
    {
        cleanupWhenLeft(child);
    }
    // Its exit calls or its cleanup may have moved it.
    if (!movedAway(child))
    {
        child->setParent(nullptr);
        m_pChildren->removeObject(child);
    }
    child->release();
    endRemovalHold();
}

void KLNode::holdForRemoval()
{
    retain();
}

void KLNode::endRemovalHold()
{
    // Destruction under way (a count of 0) is past every hold: releasing then changes nothing.
    if (retainCount() == 1)
    {
        autorelease();
    }
    else
    {
        release();
    }
}

void KLNode::cleanupWhenLeft(KLNode* child)
{
    // Removed from its own exit calls, before the rest of its subtree has left: what a child starts as it leaves
    // would outlive a cleanup made now, so it comes when the node's onExit has ended, as on a scene change.
    if (child->m_bRunning && (child->m_bExitStarting || child->m_bExiting))
    {
        child->m_bCleanupOwed = true;
        return;
    }
    child->cleanup();
}

void KLNode::cleanupIfOwed(KLNode* node)
{
    if (node->m_bCleanupOwed && !node->awaitsItsBaseCall())
    {
        node->m_bCleanupOwed = false;
        node->cleanup();
    }
}

bool KLNode::movedAway(const KLNode* child) const
{
    return child->m_pParent != nullptr && child->m_pParent != this;
}

void KLNode::sendExitCalls(KLNode* child)
{
    // A child that has not entered (this node's entering walk has not reached it) has nothing to leave.
    if ((!child->m_bRunning && !child->m_bEntering) || child->m_bLeaving)
    {
        return;
    }
    child->m_bLeaving = true;
    if (m_bRunning && !child->m_bExitStarted)
    {
        startExitOf(child);
    }
    if (!movedAway(child))
    {
        // One whose onEnter or onExit has yet to reach its base call gets what it is owed when that call ends.
        if (child->m_bRunning && !child->awaitsItsBaseCall())
        {
            exitChild(child);
        }
    }
    else
    {
        // Its exit-start call moved it: into a running parent it has left and entered already; into one off
        // stage it stops there, and enters when that parent does.
        settle(child, this);
    }
    child->m_bLeaving = false;
}

void KLNode::enterChild(KLNode* child)
{
    const KLNode* from = child->m_pParent;
    child->retain();
    child->m_bEntering = true;
    child->onEnter();
    child->m_bEntering = false;
    settle(child, from);
    child->release();
}

void KLNode::exitChild(KLNode* child)
{
    const KLNode* from = child->m_pParent;
    child->retain();
    child->m_bExiting = true;
    child->onExit();
    child->m_bExiting = false;
    // Before it enters wherever its call moved it.
    cleanupIfOwed(child);
    settle(child, from);
    child->release();
}

void KLNode::startExitOf(KLNode* child)
{
    const KLNode* from = child->m_pParent;
    child->retain();
    child->m_bExitStarted = true;
    child->m_bExitStarting = true;
    child->onExitTransitionDidStart();
    child->m_bExitStarting = false;
    // A move, or its parent's onExit, waited for the call to end, so that its children started leaving from where
    // they were: it leaves now, and enters where it went if that is on the stage.
    const KLNode* parent = child->m_pParent;
    if (child->m_bRunning && !child->awaitsItsBaseCall() && (parent != from || !parent->m_bRunning))
    {
        exitChild(child);
    }
    // Still on the stage: taken out and put back by its call, it stays, cleaned up as a node removed and added again.
    cleanupIfOwed(child);
    child->release();
}

void KLNode::settle(KLNode* node, const KLNode* from)
{
    if (node->awaitsItsBaseCall() || (node->m_bLeaving && node->m_pParent == from))
    {
        return;
    }
    KLNode* parent = node->m_pParent;
    const bool onStage = parent != nullptr && parent->m_bRunning;
    if (onStage && !node->m_bRunning)
    {
        enterChild(node);
    }
    else if (!onStage && node->m_bRunning)
    {
        exitChild(node);
        return;
    }
    // Moved into a running parent, or back into one that has finished entering: no walk gives it the
    // transition's end any more.
    if (node->m_pParent == parent && (parent != from || (parent != nullptr && parent->m_bEnterDone)) && onStage &&
        node->m_bRunning && !node->m_bEnterDone)
    {
        node->onEnterTransitionDidFinish();
    }
}

bool KLNode::awaitsItsBaseCall() const
{
    return (m_bEntering && !m_bRunning) || ((m_bExiting || m_bExitStarting) && m_bRunning);
}

void KLNode::removeChildByTag(int tag)
{
    removeChildByTag(tag, true);
}

void KLNode::removeChildByTag(int tag, bool cleanup)
{
    KLNode* child = getChildByTag(tag);
    if (child != nullptr)
    {
        removeChild(child, cleanup);
    }
}

void KLNode::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void KLNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_pChildren == nullptr || m_pChildren->count() == 0)
    {
        return;
    }
    // A child's exit calls may let go of this parent.
    holdForRemoval();
    // A child that has left stays, parentless, until the end; children added meanwhile leave in another round.
    do
    {
        forEachChild(this, m_pChildren,
                     [this, cleanup](KLNode* child)
                     {
                         sendExitCalls(child);
                         if (movedAway(child))
                         {
                             return;
                         }
                         if (cleanup)
                         {
                             cleanupWhenLeft(child);
                         }
                         if (!movedAway(child))
                         {
                             child->setParent(nullptr);
                         }
                     });
    } while (hasChildOf(this, m_pChildren));
    m_pChildren->removeAllObjects();
    endRemovalHold();
}

void KLNode::reorderChild(KLNode* child, int zOrder)
{
    if (child == nullptr)
    {
        return;
    }
    m_bReorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(zOrder);
}

void KLNode::sortAllChildren()
{
    if (!m_bReorderChildDirty || m_pChildren == nullptr)
    {
        return;
    }
    // Insertion sort: stable, and linear on the nearly sorted arrays that frames produce.
    KLObject** items = m_pChildren->m_pData->items;
    const unsigned int count = m_pChildren->count();
    for (unsigned int i = 1; i < count; ++i)
    {
        KLObject* item = items[i];
        KLNode* node = static_cast<KLNode*>(item);
        unsigned int j = i;
        while (j > 0)
        {
            KLNode* before = static_cast<KLNode*>(items[j - 1]);
            if (node->m_nZOrder < before->m_nZOrder ||
                (node->m_nZOrder == before->m_nZOrder && node->m_uOrderOfArrival < before->m_uOrderOfArrival))
            {
                items[j] = items[j - 1];
                --j;
            }
            else
            {
                break;
            }
        }
        items[j] = item;
    }
    ++m_pChildren->m_pData->changes;
    m_bReorderChildDirty = false;
}

// --- Owned objects -----------------------------------------------------------------------------

KLGridBase* KLNode::getGrid() const
{
    return m_pGrid;
}

void KLNode::setGrid(KLGridBase* pGrid)
{
    if (pGrid != nullptr)
    {
        pGrid->retain();
    }
    if (m_pGrid != nullptr)
    {
        m_pGrid->release();
    }
    m_pGrid = pGrid;
}

int KLNode::getTag() const
{
    return m_nTag;
}

void KLNode::setTag(int nTag)
{
    m_nTag = nTag;
}

void* KLNode::getUserData() const
{
    return m_pUserData;
}

void KLNode::setUserData(void* pUserData)
{
    m_pUserData = pUserData;
}

KLObject* KLNode::getUserObject() const
{
    return m_pUserObject;
}

void KLNode::setUserObject(KLObject* pUserObject)
{
    if (pUserObject != nullptr)
    {
        pUserObject->retain();
    }
    if (m_pUserObject != nullptr)
    {
        m_pUserObject->release();
    }
    m_pUserObject = pUserObject;
}

KLGLProgram* KLNode::getShaderProgram() const
{
    return m_pShaderProgram;
}

void KLNode::setShaderProgram(KLGLProgram* pShaderProgram)
{
    if (pShaderProgram != nullptr)
    {
        pShaderProgram->retain();
    }
    if (m_pShaderProgram != nullptr)
    {
        m_pShaderProgram->release();
    }
    m_pShaderProgram = pShaderProgram;
}

KLCamera* KLNode::getCamera()
{
    if (m_pCamera == nullptr)
    {
        m_pCamera = new KLCamera();
    }
    return m_pCamera;
}

bool KLNode::isRunning() const
{
    return m_bRunning;
}

// --- Script hooks ------------------------------------------------------------------------------

void KLNode::registerScriptHandler(int handler)
{
    unregisterScriptHandler();
    m_nScriptHandler = handler;
}

void KLNode::unregisterScriptHandler()
{
    if (m_nScriptHandler != 0)
    {
        if (KLScriptEngineProtocol* engine = scriptEngine())
        {
            engine->removeScriptHandler(m_nScriptHandler);
        }
        m_nScriptHandler = 0;
    }
}

void KLNode::sendScriptNodeEvent(int event)
{
    if (m_eScriptType == 0)
    {
        return;
    }
    if (KLScriptEngineProtocol* engine = scriptEngine())
    {
        engine->executeNodeEvent(this, static_cast<KLScriptNodeEvent>(event));
    }
}

// --- Lifecycle ---------------------------------------------------------------------------------

void KLNode::onEnter()
{
    m_bRunning = true;
    m_bHasBeenOnStage = true;
    m_bEnterDone = false;
    m_bExitStarted = false;
    sendScriptNodeEvent(kKLNodeOnEnter);
    // A child's onEnter may take this node off the stage again: the rest then stay out.
    forEachChild(this, m_pChildren,
                 [this](KLNode* child)
                 {
                     // One on its way out of this node (its removal under way) stays out.
                     if (m_bRunning && !child->m_bRunning && !child->m_bLeaving && !child->awaitsItsBaseCall())
                     {
                         enterChild(child);
                     }
                 });
    if (!m_bRunning)
    {
        return;
    }
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->resumeTarget(this);
    }
    if (m_pActionManager != nullptr)
    {
        m_pActionManager->resumeTarget(this);
    }
}

void KLNode::onEnterTransitionDidFinish()
{
    m_bEnterDone = true;
    sendScriptNodeEvent(kKLNodeOnEnterTransitionDidFinish);
    forEachChild(this, m_pChildren,
                 [this](KLNode* child)
                 {
                     // A child added by an onEnter while this node entered had the call from its addition; one
                     // that is not on the stage (a call before it took this node off) has nothing to finish.
                     if (m_bRunning && child->m_bRunning && !child->m_bEnterDone)
                     {
                         child->onEnterTransitionDidFinish();
                     }
                 });
}

void KLNode::onExitTransitionDidStart()
{
    forEachChild(this, m_pChildren,
                 [](KLNode* child)
                 {
                     // One that has not entered (a call took this node off the stage while it entered) or has left
                     // has no leaving to start; one whose own removal started it (that call moved this node) has
                     // had it.
                     if (child->m_bRunning && !child->m_bExitStarted)
                     {
                         startExitOf(child);
                     }
                 });
    sendScriptNodeEvent(kKLNodeOnExitTransitionDidStart);
}

void KLNode::onExit()
{
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->pauseTarget(this);
    }
    if (m_pActionManager != nullptr)
    {
        m_pActionManager->pauseTarget(this);
    }
    m_bRunning = false;
    m_bEnterDone = false;
    m_bExitStarted = false;
    forEachChild(this, m_pChildren,
                 [this](KLNode* child)
                 {
                     // A child's call that put this node on the stage again entered the children still running.
                     // A child that is not on the stage, or is already leaving it, gets no second onExit.
                     if (m_bRunning || !child->m_bRunning || child->awaitsItsBaseCall())
                     {
                         return;
                     }
                     // A child that removes itself in its onExit, before its base call, gets no second one from
                     // that removal.
                     const bool leaving = child->m_bLeaving;
                     child->m_bLeaving = true;
                     exitChild(child);
                     child->m_bLeaving = leaving;
                     // Its call may have put this node on the stage again, which entered the others but not it.
                     settle(child, this);
                 });
    sendScriptNodeEvent(kKLNodeOnExit);
}

void KLNode::cleanup()
{
    stopAllActions();
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->unscheduleAllForTarget(this);
    }
    sendScriptNodeEvent(kKLNodeOnCleanup);
    forEachChild(this, m_pChildren, [](KLNode* child) { child->cleanup(); });
}

// --- Drawing -----------------------------------------------------------------------------------

void KLNode::draw() {}

void KLNode::visit()
{
    if (!m_bVisible)
    {
        return;
    }
    kmGLPushMatrix();
    if (m_pGrid != nullptr && m_pGrid->isActive())
    {
        m_pGrid->beforeDraw();
    }
    transform();

    if (m_pChildren != nullptr && m_pChildren->count() > 0)
    {
        sortAllChildren();
        visitChildrenAndDraw();
    }
    else
    {
        draw();
    }

    // Siblings added after this visit, at the same z, sort after this node.
    m_uOrderOfArrival = 0;

    if (m_pGrid != nullptr && m_pGrid->isActive())
    {
        m_pGrid->afterDraw(this);
    }
    kmGLPopMatrix();
}

void KLNode::visitChildrenAndDraw()
{
    // Safe: each child is held while it is visited and marked with this pass first; after a call that changed the
    // children the walk goes on at the first one still unmarked, so none is skipped or visited twice. The count is
    // read again at every turn: children added meanwhile are visited in this same pass.
    const unsigned int pass = klArrayNextWalkPass();
    unsigned int i = 0;
    while (i < m_pChildren->count() && childAt(m_pChildren, i)->m_nZOrder < 0)
    {
        i = visitChildInTurn(i, pass);
    }
    const unsigned int changes = changesOf(m_pChildren);
    draw();
    if (changesOf(m_pChildren) != changes)
    {
        i = firstChildNotVisitedIn(pass);
    }
    while (i < m_pChildren->count())
    {
        i = visitChildInTurn(i, pass);
    }
}

unsigned int KLNode::visitChildInTurn(unsigned int index, unsigned int pass)
{
    KLNode* child = childAt(m_pChildren, index);
    if (child->m_uVisitPass == pass)
    {
        return index + 1;
    }
    child->m_uVisitPass = pass;
    const unsigned int changes = changesOf(m_pChildren);
    child->retain();
    child->visit();
    // A destructor that this release runs may change the children too.
    child->release();
    return changesOf(m_pChildren) == changes ? index + 1 : firstChildNotVisitedIn(pass);
}

unsigned int KLNode::firstChildNotVisitedIn(unsigned int pass) const
{
    const unsigned int count = m_pChildren->count();
    unsigned int i = 0;
    while (i < count && childAt(m_pChildren, i)->m_uVisitPass == pass)
    {
        ++i;
    }
    return i;
}

void KLNode::transform()
{
    kmMat4 transform4x4;
    const KLAffineTransform t = nodeToParentTransform();
    CGAffineToGL(t, transform4x4.mat);
    transform4x4.mat[14] = m_fVertexZ;
    kmGLMultMatrix(&transform4x4);

    if (m_pCamera != nullptr && !(m_pGrid != nullptr && m_pGrid->isActive()))
    {
        const bool translate = m_obAnchorPointInPoints.x != 0.0f || m_obAnchorPointInPoints.y != 0.0f;
        if (translate)
        {
            kmGLTranslatef(m_obAnchorPointInPoints.x, m_obAnchorPointInPoints.y, 0.0f);
        }
        m_pCamera->locate();
        if (translate)
        {
            kmGLTranslatef(-m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y, 0.0f);
        }
    }
}

void KLNode::transformAncestors()
{
    if (m_pParent != nullptr)
    {
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

KLRect KLNode::boundingBox()
{
    const KLRect rect(0.0f, 0.0f, m_obContentSize.width, m_obContentSize.height);
    return KLRectApplyAffineTransform(rect, nodeToParentTransform());
}

// --- Scheduler and actions ---------------------------------------------------------------------

void KLNode::setActionManager(KLActionManager* actionManager)
{
    if (actionManager == m_pActionManager)
    {
        return;
    }
    if (m_pActionManager != nullptr)
    {
        m_pActionManager->removeAllActionsFromTarget(this);
    }
    if (actionManager != nullptr)
    {
        actionManager->retain();
    }
    if (m_pActionManager != nullptr)
    {
        m_pActionManager->release();
    }
    m_pActionManager = actionManager;
}

KLActionManager* KLNode::getActionManager() const
{
    return m_pActionManager;
}

void KLNode::setScheduler(KLScheduler* scheduler)
{
    if (scheduler == m_pScheduler)
    {
        return;
    }
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->unscheduleAllForTarget(this);
    }
    if (scheduler != nullptr)
    {
        scheduler->retain();
    }
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->release();
    }
    m_pScheduler = scheduler;
}

KLScheduler* KLNode::getScheduler() const
{
    return m_pScheduler;
}

KLAction* KLNode::runAction(KLAction* action)
{
    if (action == nullptr || m_pActionManager == nullptr)
    {
        return action;
    }
    m_pActionManager->addAction(action, this, !m_bRunning);
    return action;
}

void KLNode::stopAllActions()
{
    if (m_pActionManager != nullptr)
    {
        m_pActionManager->removeAllActionsFromTarget(this);
    }
}

void KLNode::stopAction(KLAction* action)
{
    if (m_pActionManager != nullptr)
    {
        m_pActionManager->removeAction(action);
    }
}

void KLNode::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void KLNode::scheduleUpdateWithPriority(int priority)
{
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
    }
}

void KLNode::unscheduleUpdate()
{
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->unscheduleUpdateForTarget(this);
    }
    if (m_nUpdateScriptHandler != 0)
    {
        if (KLScriptEngineProtocol* engine = scriptEngine())
        {
            engine->removeScriptHandler(m_nUpdateScriptHandler);
        }
        m_nUpdateScriptHandler = 0;
    }
}

void KLNode::schedule(SEL_SCHEDULE selector)
{
    if (m_pScheduler != nullptr)
    {
        m_pScheduler->scheduleSelector(selector, this, 0.0f, kKLRepeatForever, 0.0f, !m_bRunning);
    }
}

void KLNode::unschedule(SEL_SCHEDULE selector)
{
    if (selector == nullptr || m_pScheduler == nullptr)
    {
        return;
    }
    m_pScheduler->unscheduleSelector(selector, this);
}

// --- Transforms --------------------------------------------------------------------------------

void KLNode::updateTransform()
{
    KLObject* object = nullptr;
    KLARRAY_FOREACH(m_pChildren, object)
    {
        static_cast<KLNode*>(object)->updateTransform();
    }
}

KLAffineTransform KLNode::nodeToParentTransform()
{
    if (!m_bTransformDirty)
    {
        return m_sTransform;
    }

    float x = m_obPosition.x;
    float y = m_obPosition.y;
    if (m_bIgnoreAnchorPointForPosition)
    {
        x += m_obAnchorPointInPoints.x;
        y += m_obAnchorPointInPoints.y;
    }

    // Rotation X turns the node's Y axis, rotation Y its X axis; clockwise for positive angles.
    float cx = 1.0f;
    float sx = 0.0f;
    float cy = 1.0f;
    float sy = 0.0f;
    if (m_fRotationX != 0.0f || m_fRotationY != 0.0f)
    {
        const float radiansX = -m_fRotationX * kDegreesToRadians;
        const float radiansY = -m_fRotationY * kDegreesToRadians;
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }

    const bool needsSkew = m_fSkewX != 0.0f || m_fSkewY != 0.0f;
    const float ax = m_obAnchorPointInPoints.x;
    const float ay = m_obAnchorPointInPoints.y;
    const bool hasAnchor = !m_obAnchorPointInPoints.equals(KLPointZero);

    // Without skew the anchor offset folds into the translation; with skew it is applied
    // after the skew below.
    if (!needsSkew && hasAnchor)
    {
        x += cy * -ax * m_fScaleX + -sx * -ay * m_fScaleY;
        y += sy * -ax * m_fScaleX + cx * -ay * m_fScaleY;
    }

    m_sTransform = KLAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);

    if (needsSkew)
    {
        const KLAffineTransform skewMatrix = KLAffineTransformMake(
            1.0f, std::tan(m_fSkewY * kDegreesToRadians), std::tan(m_fSkewX * kDegreesToRadians), 1.0f, 0.0f, 0.0f);
        m_sTransform = KLAffineTransformConcat(skewMatrix, m_sTransform);
        if (hasAnchor)
        {
            m_sTransform = KLAffineTransformTranslate(m_sTransform, -ax, -ay);
        }
    }

    // Part of every recomputation, so that a flip or a skew set once survives the node's next move.
    if (m_bAdditionalTransformDirty)
    {
        m_sTransform = KLAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
    }

    m_bTransformDirty = false;
    return m_sTransform;
}

KLAffineTransform KLNode::parentToNodeTransform()
{
    if (m_bInverseDirty)
    {
        m_sInverse = KLAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

KLAffineTransform KLNode::nodeToWorldTransform()
{
    KLAffineTransform t = nodeToParentTransform();
    for (KLNode* p = getParent(); p != nullptr; p = p->getParent())
    {
        t = KLAffineTransformConcat(t, p->nodeToParentTransform());
    }
    return t;
}

KLAffineTransform KLNode::worldToNodeTransform()
{
    return KLAffineTransformInvert(nodeToWorldTransform());
}

KLPoint KLNode::convertToNodeSpace(const KLPoint& worldPoint)
{
    return KLPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

KLPoint KLNode::convertToWorldSpace(const KLPoint& nodePoint)
{
    return KLPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

void KLNode::setAdditionalTransform(const KLAffineTransform& additionalTransform)
{
    m_sAdditionalTransform = additionalTransform;
    m_bAdditionalTransformDirty = true;
    // The cached inverse belongs to the transform that is about to change.
    setTransformDirty();
}

// --- Components --------------------------------------------------------------------------------

bool KLNode::addComponent(KLComponent* pComponent)
{
    return m_pComponentContainer->add(pComponent);
}

bool KLNode::removeComponent(const char* pName)
{
    return m_pComponentContainer->remove(pName);
}

bool KLNode::removeComponent(KLComponent* pComponent)
{
    return m_pComponentContainer->remove(pComponent);
}

void KLNode::removeAllComponents()
{
    m_pComponentContainer->removeAll();
}

} // namespace kiln
