#pragma once
// The scene-graph node. A node has a 2D transform (position, anchor point, rotation about X
// and Y, scale, skew and an optional extra affine transform), an ordered list of retained
// children sorted by z-order and order of arrival, a weak parent, and a running state between
// onEnter and onExit. Each frame the director visits the running scene: every visible node
// pushes the model-view matrix, applies its transform, visits its negative-z children, draws
// itself, visits the other children and pops the matrix. Scheduling and actions go through
// the director's scheduler and action manager. Main thread only.

#include "kiln/base/KLAffineTransform.h"
#include "kiln/base/KLArray.h"
#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"
#include "kiln/base/KLSelectors.h"

namespace kiln
{

class KLAction;
class KLActionManager;
class KLCamera;
class KLComponent;
class KLComponentContainer;
class KLGLProgram;
class KLGridBase;
class KLScheduler;

// Tag of a node that was given none.
constexpr int kKLNodeTagInvalid = -1;

class KLNode : public KLObject
{
public:
    KLNode();
    ~KLNode() override;

    // A new node, autoreleased; null when init fails.
    static KLNode* create();

    // Runs the update script handler, if any, then updates the components. Called only while
    // someone scheduled the node's update.
    void update(float dt) override;
    virtual bool init();

    // Stores the z-order and has the parent re-sort this node at its next visit, as the parent's reorderChild with
    // that z does.
    virtual void setZOrder(int nZOrder);
    // Stores the z-order only.
    virtual void _setZOrder(int z);
    virtual int getZOrder() const;

    // Written into the Z translation of the node's matrix; does not dirty the transform.
    virtual void setVertexZ(float vertexZ);
    virtual float getVertexZ() const;

    virtual void setScaleX(float fScaleX);
    virtual float getScaleX() const;
    virtual void setScaleY(float fScaleY);
    virtual float getScaleY() const;
    // Both axes.
    virtual void setScale(float scale);
    // Scale X; nothing checks that the axes agree.
    virtual float getScale() const;
    virtual void setScale(float fScaleX, float fScaleY);

    // Every position change, whichever setter is used, goes through this one.
    virtual void setPosition(const KLPoint& position);
    virtual const KLPoint& getPosition() const;
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const;
    virtual void setPositionY(float y);
    virtual float getPositionY() const;

    virtual void setSkewX(float fSkewX);
    virtual float getSkewX() const;
    virtual void setSkewY(float fSkewY);
    virtual float getSkewY() const;

    // Normalised: (0, 0) is the bottom-left corner of the content, (1, 1) the top-right.
    // Setting the current value again changes nothing.
    virtual void setAnchorPoint(const KLPoint& point);
    virtual const KLPoint& getAnchorPoint() const;
    virtual const KLPoint& getAnchorPointInPoints() const;
    // Setting the current value again changes nothing.
    virtual void setContentSize(const KLSize& contentSize);
    virtual const KLSize& getContentSize() const;

    virtual void setVisible(bool visible);
    virtual bool isVisible() const;
    // Degrees, clockwise; sets rotation X and Y alike.
    virtual void setRotation(float fRotation);
    // Rotation X.
    virtual float getRotation() const;
    virtual void setRotationX(float fRotationX);
    virtual float getRotationX() const;
    virtual void setRotationY(float fRotationY);
    virtual float getRotationY() const;

    virtual void setOrderOfArrival(unsigned int uOrderOfArrival);
    virtual unsigned int getOrderOfArrival() const;
    virtual void setGLServerState(int glServerState);
    virtual int getGLServerState() const;
    // When true the position places the node's bottom-left corner instead of its anchor point.
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const;

    // A null child, a child that has a parent already, and this node or one of its ancestors
    // are refused: nothing happens. An accepted child is retained; when this node is running,
    // the child enters the stage at once.
    virtual void addChild(KLNode* child);
    virtual void addChild(KLNode* child, int zOrder);
    virtual void addChild(KLNode* child, int zOrder, int tag);
    // The first child in order with the tag, or null.
    virtual KLNode* getChildByTag(int tag);

    // Null before the first child is added.
    virtual KLArray* getChildren() const;
    virtual unsigned int getChildrenCount() const;
    // Not retained.
    virtual void setParent(KLNode* parent);
    virtual KLNode* getParent() const;

    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    // Nothing for a node that is not a child. A running child leaves the stage first; with
    // cleanup its actions and schedules go too.
    virtual void removeChild(KLNode* child);
    virtual void removeChild(KLNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Takes effect at the next visit; the child then sorts after its equals in z-order.
    virtual void reorderChild(KLNode* child, int zOrder);
    // Sorts the children by z-order, then order of arrival, when an order changed.
    virtual void sortAllChildren();

    virtual KLGridBase* getGrid() const;
    // Retained.
    virtual void setGrid(KLGridBase* pGrid);
    virtual int getTag() const;
    virtual void setTag(int nTag);
    // Not owned.
    virtual void* getUserData() const;
    virtual void setUserData(void* pUserData);
    virtual KLObject* getUserObject() const;
    // Retained.
    virtual void setUserObject(KLObject* pUserObject);
    virtual KLGLProgram* getShaderProgram() const;
    // Retained.
    virtual void setShaderProgram(KLGLProgram* pShaderProgram);
    // Created on the first call and owned by the node.
    virtual KLCamera* getCamera();
    virtual bool isRunning() const;
    // Whether it has entered the stage since it was made: a scene or popup still being built
    // has not, one that went has.
    bool hasBeenOnStage() const { return m_bHasBeenOnStage; }

    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler();

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops the actions and schedules of the node and of its whole subtree.
    virtual void cleanup();
    virtual void draw();
    virtual void visit();

    // The content rectangle transformed into the parent's space (axis-aligned bounds).
    virtual KLRect boundingBox();

    virtual void setActionManager(KLActionManager* actionManager);
    virtual KLActionManager* getActionManager() const;
    virtual void setScheduler(KLScheduler* scheduler);
    virtual KLScheduler* getScheduler() const;

    // Lets the children recompute what they derive from their transform.
    virtual void updateTransform();
    virtual KLAffineTransform nodeToParentTransform();
    virtual KLAffineTransform parentToNodeTransform();
    virtual KLAffineTransform nodeToWorldTransform();
    virtual KLAffineTransform worldToNodeTransform();

    virtual bool addComponent(KLComponent* pComponent);
    virtual bool removeComponent(const char* pName);
    virtual bool removeComponent(KLComponent* pComponent);
    virtual void removeAllComponents();

    // Starts the action on this node, paused while the node is not running; returns it.
    KLAction* runAction(KLAction* action);
    void stopAllActions();
    void stopAction(KLAction* action);

    // Per-frame update of this node, paused while the node is not running.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // The selector every frame without end, paused while the node is not running.
    void schedule(SEL_SCHEDULE selector);
    void unschedule(SEL_SCHEDULE selector);

    KLPoint convertToNodeSpace(const KLPoint& worldPoint);
    KLPoint convertToWorldSpace(const KLPoint& nodePoint);

    // Concatenated after the node's own transform at every recomputation, until another one is set.
    void setAdditionalTransform(const KLAffineTransform& additionalTransform);

    // Multiplies the node's transform onto the current matrix, then applies its camera.
    void transform();
    // Applies the transforms of the ancestors, outermost first, but not the node's own.
    void transformAncestors();

    // The walks over a node's children that mark the children they reach, each in a field of its own: a push run
    // from another's call (a child's draw that fades its parent, a colour change that fades it) leaves the other's
    // marks alone.
    enum class ChildWalk
    {
        // The visit's walk, for a class whose own visit draws its children itself.
        Visit,
        OpacityPush,
        ColorPush,
        OpacityModifyRGBPush,
    };
    // Calls `visit` with each node in `children` that is still there when its turn comes, once, as
    // klArrayForEachOnce does, marking them as `walk`.
    template <class Visit> static void forEachChildOnce(KLArray* children, ChildWalk walk, Visit visit)
    {
        const Mark mark = markOf(walk);
        klArrayForEachOnce(
            children, [mark](KLObject* child) -> unsigned int& { return static_cast<KLNode*>(child)->*mark; }, visit);
    }

protected:
    void childrenAlloc();
    // Leaves the stage when running, cleans up when asked, forgets the parent, and is released; a child that its
    // exit calls or its cleanup moved to another parent stays there as it is.
    void detachChild(KLNode* child, bool doCleanup);
    // A removal holds this parent while its children leave: their exit calls may let go of it (a row that closes
    // the dialog holding its list). When the removal's hold is the last one, the parent stays until the
    // autorelease pool drains, so that every override that called the removal can finish on it.
    void holdForRemoval();
    void endRemovalHold();
    // The exit calls of a child that leaves this node: owed while this node runs, or while the
    // child still does (this node's own exit walk has not reached it yet); the transition's start
    // only while this node runs, as its own exit walk gave it already. A child that its exit
    // calls remove again gets them once; one that they move to another parent gets no more.
    void sendExitCalls(KLNode* child);
    // The cleanup of a removed child: at once, or, while the child's own exit calls are under way, once they have
    // ended (cleanupIfOwed).
    static void cleanupWhenLeft(KLNode* child);
    static void cleanupIfOwed(KLNode* node);
    // The engine's onEnter and onExit of a node that is a child. Each marks the call as under way, so that a
    // move the call makes gives the node no other lifecycle call meanwhile, and afterwards settles the node where
    // the call left it.
    static void enterChild(KLNode* child);
    static void exitChild(KLNode* child);
    // The engine's onExitTransitionDidStart of a node that is a child, marked the same way. A node that its call
    // moved elsewhere leaves where it was when the call ends, and enters where it went if that is on the stage.
    static void startExitOf(KLNode* child);
    // Gives a node whose lifecycle call has ended the calls it is owed where it is now: onEnter (and, having
    // moved there from `from`, onEnterTransitionDidFinish) under a running parent, onExit elsewhere. A node whose
    // call has not reached its base call is settled when that call ends; one still leaving `from` is left to
    // that removal.
    static void settle(KLNode* node, const KLNode* from);
    // The engine's onEnter or onExit of this node is under way and has not changed its running state yet (the
    // override runs its own code before the base call), or its onExitTransitionDidStart is under way: another
    // lifecycle call now would be one too many.
    bool awaitsItsBaseCall() const;
    // Whether the child has another parent now, its own callbacks having moved it there.
    bool movedAway(const KLNode* child) const;
    void setTransformDirty();
    // Visits the children behind this node, draws it, then visits the others: each child that is still a child
    // when its turn comes, once, whatever the draws remove, add or move.
    void visitChildrenAndDraw();
    // One turn of that walk: visits the child at `index` unless this pass has, and answers where the walk goes on.
    unsigned int visitChildInTurn(unsigned int index, unsigned int pass);
    // Where the walk goes on after a call that changed the children: the first child this pass has not visited.
    unsigned int firstChildNotVisitedIn(unsigned int pass) const;
    void sendScriptNodeEvent(int event);
    // Whether `node` is this node or one of its ancestors.
    bool isSelfOrAncestor(const KLNode* node) const;

    float m_fRotationX;
    float m_fRotationY;
    float m_fScaleX;
    float m_fScaleY;
    float m_fVertexZ;
    KLPoint m_obPosition;
    float m_fSkewX;
    float m_fSkewY;
    // Anchor point × content size.
    KLPoint m_obAnchorPointInPoints;
    KLPoint m_obAnchorPoint;
    KLSize m_obContentSize;
    KLAffineTransform m_sAdditionalTransform;
    KLAffineTransform m_sTransform;
    KLAffineTransform m_sInverse;
    // The passes of the last pushes of colour, opacity and opacity-modifies-colour that reached this node among its
    // parent's children. They sit in room the layout leaves free, so that nodes take no more memory.
    unsigned int m_uColorPass;
    KLCamera* m_pCamera;
    KLGridBase* m_pGrid;
    int m_nZOrder;
    unsigned int m_uOpacityPass;
    KLArray* m_pChildren;
    KLNode* m_pParent;
    int m_nTag;
    unsigned int m_uOpacityModifyRGBPass;
    void* m_pUserData;
    KLObject* m_pUserObject;
    KLGLProgram* m_pShaderProgram;
    int m_eGLServerState;
    // Stamp of the global arrival counter; breaks ties of the z sort.
    unsigned int m_uOrderOfArrival;
    KLScheduler* m_pScheduler;
    KLActionManager* m_pActionManager;
    bool m_bRunning;
    // The node's exit calls are under way, as it leaves its parent or its parent leaves the stage: a removal
    // meanwhile gives it none again.
    bool m_bLeaving : 1;
    // The node has had its onEnterTransitionDidFinish since it last entered: a node added while the tree it joined
    // was entering had it from its addition, and its parent's walk gives it none again. Shares m_bLeaving's byte,
    // so that nodes take no more memory.
    bool m_bEnterDone : 1;
    // The engine's onEnter, or onExit, of this node is under way (the node's own override may not have reached
    // the base call yet): a move made meanwhile waits until the call ends.
    bool m_bEntering : 1;
    bool m_bExiting : 1;
    // The node has had its onExitTransitionDidStart since it last entered: it gets one for each leaving, as it gets
    // one onExit, and a removal or a walk meanwhile gives it none again.
    bool m_bExitStarted : 1;
    // The engine's onExitTransitionDidStart of this node is under way: a move made meanwhile waits until the call
    // ends, so that its children start leaving from where they were.
    bool m_bExitStarting : 1;
    // The node was removed with cleanup from within its own exit calls: the cleanup comes when they end.
    bool m_bCleanupOwed : 1;
    // The node has entered the stage at least once; never cleared.
    bool m_bHasBeenOnStage : 1;
    bool m_bTransformDirty;
    bool m_bInverseDirty;
    // An additional transform has been set, to be concatenated at every recomputation.
    bool m_bAdditionalTransformDirty;
    bool m_bVisible;
    bool m_bIgnoreAnchorPointForPosition;
    bool m_bReorderChildDirty;
    int m_nScriptHandler;
    int m_nUpdateScriptHandler;
    // The installed script engine's type, 0 when there is none.
    int m_eScriptType;
    // The pass of the parent's visit that last took this node in its walk over the children (of the parent's draw,
    // for a class that draws its children itself). It sits here, in room the layout leaves free, so that nodes take
    // no more memory: the visit reads every node every frame.
    unsigned int m_uVisitPass;
    KLComponentContainer* m_pComponentContainer;

private:
    using Mark = unsigned int KLNode::*;
    static constexpr Mark markOf(ChildWalk walk)
    {
        return walk == ChildWalk::Visit         ? &KLNode::m_uVisitPass
               : walk == ChildWalk::OpacityPush ? &KLNode::m_uOpacityPass
               : walk == ChildWalk::ColorPush   ? &KLNode::m_uColorPass
                                                : &KLNode::m_uOpacityModifyRGBPass;
    }

    KLNode(const KLNode&) = delete;
    KLNode& operator=(const KLNode&) = delete;
};

// The component-wise sum of two points.
inline KLPoint klpAddPoints(const KLPoint& a, const KLPoint& b)
{
    return KLPoint(a.x + b.x, a.y + b.y);
}

} // namespace kiln
