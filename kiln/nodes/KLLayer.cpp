/*
 * Input layers and coloured layers. KLLayer hooks touch, accelerometer and keypad registration
 * into its enter and exit, and forwards each event to the shared script engine when its script
 * type is nonzero. KLLayerColor keeps four corner positions and four corner colours, which its
 * setters and a parent's cascade recompute, and draws them as one triangle strip. KLLayerGradient
 * replaces only the colour step, weighting start and end colours per corner by a vector.
 */
#include "kiln/nodes/KLLayer.h"

#include "kiln/core/KLDirector.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "kiln/input/KLKeypadDispatcher.h"
#include "kiln/input/KLTouchDispatcher.h"
#include "kiln/platform/KLAccelerometer.h"
#include "kiln/script/KLScriptSupport.h"

#include <cmath>

namespace kiln
{

namespace
{
// The script engine that handles a layer's events, or null for a layer no script drives.
KLScriptEngineProtocol* scriptEngineFor(int scriptType)
{
    // Every nonzero type gets the same shared engine; the type is not used to pick between
    // engines.
    return scriptType != 0 ? KLScriptEngineManager::sharedManager()->getScriptEngine() : nullptr;
}
} // namespace

// --- KLLayer -----------------------------------------------------------------------------------

KLLayer::KLLayer()
    : m_pScriptTouchHandlerEntry(nullptr), m_pScriptKeypadHandlerEntry(nullptr),
      m_pScriptAccelerateHandlerEntry(nullptr)
{
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(KLPoint(0.5f, 0.5f));
}

KLLayer::~KLLayer()
{
    if (m_pScriptTouchHandlerEntry != nullptr)
    {
        m_pScriptTouchHandlerEntry->release();
    }
    if (m_pScriptKeypadHandlerEntry != nullptr)
    {
        m_pScriptKeypadHandlerEntry->release();
    }
    if (m_pScriptAccelerateHandlerEntry != nullptr)
    {
        m_pScriptAccelerateHandlerEntry->release();
    }
}

KLLayer* KLLayer::create()
{
    KLLayer* layer = new KLLayer();
    if (!layer->init())
    {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool KLLayer::init()
{
    setContentSize(KLDirector::sharedDirector()->getWinSize());
    // Only the touch and accelerometer flags are reset here; the keypad flag is left as it was.
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    return true;
}

void KLLayer::registerWithTouchDispatcher()
{
    KLTouchDispatcher* dispatcher = KLDirector::sharedDirector()->getTouchDispatcher();
    // Without a touch dispatcher the layer simply stays unregistered; a later onEnter tries again.
    if (dispatcher == nullptr)
    {
        return;
    }
    // A script handler overrides the touch mode and priority. With registerScriptTouchHandler's
    // defaults (single touches, priority INT_MIN, no swallowing) this becomes a targeted,
    // non-swallowing delegate at INT_MIN.
    if (m_pScriptTouchHandlerEntry != nullptr)
    {
        if (m_pScriptTouchHandlerEntry->isMultiTouches())
        {
            dispatcher->addStandardDelegate(this, 0);
        }
        else
        {
            dispatcher->addTargetedDelegate(this, m_pScriptTouchHandlerEntry->getPriority(),
                                            m_pScriptTouchHandlerEntry->getSwallowsTouches());
        }
    }
    else if (m_nTouchMode == kKLTouchesOneByOne)
    {
        // Mode 1 always swallows; any mode other than 1, not just 0, falls to the standard
        // delegate below.
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
    }
    else
    {
        dispatcher->addStandardDelegate(this, 0);
    }
}

void KLLayer::registerScriptTouchHandler(int nHandler, bool bIsMultiTouches, int nPriority, bool bSwallowsTouches)
{
    // Dropping the old entry first keeps at most one, and the layer retains the new one until
    // unregister or destruction. The dispatcher is not told; the entry applies at the next
    // registration.
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry =
        KLTouchScriptHandlerEntry::create(nHandler, bIsMultiTouches, nPriority, bSwallowsTouches);
    m_pScriptTouchHandlerEntry->retain();
}

void KLLayer::unregisterScriptTouchHandler()
{
    if (m_pScriptTouchHandlerEntry != nullptr)
    {
        m_pScriptTouchHandlerEntry->release();
        m_pScriptTouchHandlerEntry = nullptr;
    }
}

KLInputDispatchers KLLayer::inputDispatchers() const
{
    // A layer that is not running reports the default-built value, even when the director has
    // dispatchers.
    if (!m_bRunning)
    {
        return {};
    }
    KLDirector* director = KLDirector::sharedDirector();
    return {true, director->getTouchDispatcher(), director->getKeypadDispatcher(), director->getAccelerometer()};
}

void KLLayer::registerTouches(KLTouchDispatcher* /*dispatcher*/)
{
    // The passed dispatcher is ignored; registerWithTouchDispatcher fetches the director's own.
    registerWithTouchDispatcher();
}

void KLLayer::setAccelerometerInterval(double interval)
{
    // Quietly dropped while stopped or disabled, so an interval set before onEnter is not
    // remembered.
    if (!m_bAccelerometerEnabled || !m_bRunning)
    {
        return;
    }
    if (KLAccelerometer* accelerometer = KLDirector::sharedDirector()->getAccelerometer())
    {
        accelerometer->setAccelerometerInterval(static_cast<float>(interval));
    }
}

void KLLayer::onEnter()
{
    KLDirector* director = KLDirector::sharedDirector();
    if (m_bTouchEnabled)
    {
        registerWithTouchDispatcher();
    }
    KLNode::onEnter();
    // Children have already entered here, so a child layer's accelerometer setDelegate runs before
    // this layer's.
    if (m_bAccelerometerEnabled)
    {
        if (KLAccelerometer* accelerometer = director->getAccelerometer())
        {
            accelerometer->setDelegate(this);
        }
    }
    if (m_bKeypadEnabled)
    {
        if (KLKeypadDispatcher* dispatcher = director->getKeypadDispatcher())
        {
            dispatcher->addDelegate(this);
        }
    }
}

void KLLayer::onExit()
{
    KLDirector* director = KLDirector::sharedDirector();
    if (m_bTouchEnabled)
    {
        if (KLTouchDispatcher* dispatcher = director->getTouchDispatcher())
        {
            dispatcher->removeDelegate(this);
        }
    }
    // The next level, added before this one leaves, keeps the tilt.
    leaveAccelerometer(director->getAccelerometer());
    if (m_bKeypadEnabled)
    {
        if (KLKeypadDispatcher* dispatcher = director->getKeypadDispatcher())
        {
            dispatcher->removeDelegate(this);
        }
    }
    KLNode::onExit();
}

void KLLayer::onEnterTransitionDidFinish()
{
    // Sets the delegate again after the transition, so this layer holds it even if another layer
    // set it since onEnter.
    if (m_bAccelerometerEnabled)
    {
        if (KLAccelerometer* accelerometer = KLDirector::sharedDirector()->getAccelerometer())
        {
            accelerometer->setDelegate(this);
        }
    }
    KLNode::onEnterTransitionDidFinish();
}

bool KLLayer::klTouchBegan(KLTouch* pTouch, KLEvent* /*pEvent*/)
{
    // The engine's integer result decides: nonzero claims the touch, zero declines it.
    if (KLScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType))
    {
        return engine->executeLayerTouchEvent(this, kKLScriptTouchBegan, pTouch) != 0;
    }
    return true;
}

void KLLayer::klTouchMoved(KLTouch* pTouch, KLEvent* /*pEvent*/)
{
    if (KLScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType))
    {
        engine->executeLayerTouchEvent(this, kKLScriptTouchMoved, pTouch);
    }
}

void KLLayer::klTouchEnded(KLTouch* pTouch, KLEvent* /*pEvent*/)
{
    if (KLScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType))
    {
        engine->executeLayerTouchEvent(this, kKLScriptTouchEnded, pTouch);
    }
}

void KLLayer::klTouchCancelled(KLTouch* pTouch, KLEvent* /*pEvent*/)
{
    if (KLScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType))
    {
        engine->executeLayerTouchEvent(this, kKLScriptTouchCancelled, pTouch);
    }
}

void KLLayer::klTouchesBegan(KLSet* pTouches, KLEvent* /*pEvent*/)
{
    // Sets of touches use the engine's set entry point with the same event kinds as single
    // touches; without an engine they are ignored.
    if (KLScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType))
    {
        engine->executeLayerTouchesEvent(this, kKLScriptTouchBegan, pTouches);
    }
}

void KLLayer::klTouchesMoved(KLSet* pTouches, KLEvent* /*pEvent*/)
{
    if (KLScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType))
    {
        engine->executeLayerTouchesEvent(this, kKLScriptTouchMoved, pTouches);
    }
}

void KLLayer::klTouchesEnded(KLSet* pTouches, KLEvent* /*pEvent*/)
{
    if (KLScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType))
    {
        engine->executeLayerTouchesEvent(this, kKLScriptTouchEnded, pTouches);
    }
}

void KLLayer::klTouchesCancelled(KLSet* pTouches, KLEvent* /*pEvent*/)
{
    if (KLScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType))
    {
        engine->executeLayerTouchesEvent(this, kKLScriptTouchCancelled, pTouches);
    }
}

void KLLayer::didAccelerate(KLAcceleration* pAccelerationValue)
{
    // Without a script engine the base layer ignores acceleration, as it does keypad keys.
    if (KLScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType))
    {
        engine->executeAccelerometerEvent(this, pAccelerationValue);
    }
}

void KLLayer::keyBackClicked()
{
    if (KLScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType))
    {
        engine->executeLayerKeypadEvent(this, kKLScriptKeypadBackClicked);
    }
}

void KLLayer::keyMenuClicked()
{
    if (KLScriptEngineProtocol* engine = scriptEngineFor(m_eScriptType))
    {
        engine->executeLayerKeypadEvent(this, kKLScriptKeypadMenuClicked);
    }
}

// --- KLLayerRGBA -------------------------------------------------------------------------------

KLLayerRGBA::KLLayerRGBA() : KLRGBACascade<KLLayer>(false) {}

KLLayerRGBA::~KLLayerRGBA() {}

bool KLLayerRGBA::init()
{
    if (!KLLayer::init())
    {
        return false;
    }
    resetColorAndOpacity(false);
    return true;
}

// --- KLLayerColor ------------------------------------------------------------------------------

KLLayerColor::KLLayerColor() : m_pSquareVertices(), m_pSquareColors(), m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA} {}

KLLayerColor::~KLLayerColor() {}

KLLayerColor* KLLayerColor::create()
{
    KLLayerColor* layer = new KLLayerColor();
    if (!layer->init())
    {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

KLLayerColor* KLLayerColor::create(const klColor4B& color)
{
    KLLayerColor* layer = new KLLayerColor();
    layer->initWithColor(color);
    layer->autorelease();
    return layer;
}

bool KLLayerColor::init()
{
    const KLSize winSize = KLDirector::sharedDirector()->getWinSize();
    return initWithColor(klColor4BMake(0, 0, 0, 0), winSize.width, winSize.height);
}

bool KLLayerColor::initWithColor(const klColor4B& color, GLfloat width, GLfloat height)
{
    // The base init calls setContentSize through the virtual override, so the corners are first
    // written there and then rewritten below.
    if (!KLLayer::init())
    {
        return false;
    }
    // Untextured: the colour's alpha is straight, not premultiplied.
    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;

    // Real and displayed values start equal because no parent cascade has run yet. A colour of
    // alpha 128 gives displayed opacity 128 and corner alpha 128/255, about 0.502.
    m_tDisplayedColor.r = m_tRealColor.r = color.r;
    m_tDisplayedColor.g = m_tRealColor.g = color.g;
    m_tDisplayedColor.b = m_tRealColor.b = color.b;
    m_uDisplayedOpacity = m_uRealOpacity = color.a;

    // Zeroed first because setContentSize writes only the width and height components; the rest
    // must be 0 for the rectangle to start at the origin.
    for (klVertex2F& vertex : m_pSquareVertices)
    {
        vertex.x = 0.0f;
        vertex.y = 0.0f;
    }
    // Virtual, so a gradient's version runs here and reads the gradient fields already set.
    updateColor();
    setContentSize(KLSize(width, height));

    // The position-colour shader matches the two attributes draw supplies.
    setShaderProgram(KLShaderCache::sharedShaderCache()->programForKey(kKLShader_PositionColor));
    return true;
}

bool KLLayerColor::initWithColor(const klColor4B& color)
{
    const KLSize winSize = KLDirector::sharedDirector()->getWinSize();
    return initWithColor(color, winSize.width, winSize.height);
}

void KLLayerColor::setContentSize(const KLSize& size)
{
    // Width goes to corners 1 and 3, height to 2 and 3: a 100x50 size gives (0, 0), (100, 0), (0,
    // 50), (100, 50).
    m_pSquareVertices[1].x = size.width;
    m_pSquareVertices[2].y = size.height;
    m_pSquareVertices[3].x = size.width;
    m_pSquareVertices[3].y = size.height;
    KLLayerRGBA::setContentSize(size);
}

void KLLayerColor::updateColor()
{
    for (klColor4F& corner : m_pSquareColors)
    {
        // Displayed values, not real ones, so a parent's cascaded tint shows: displayed red 204
        // gives 0.8. All four corners get the same colour.
        corner.r = m_tDisplayedColor.r / 255.0f;
        corner.g = m_tDisplayedColor.g / 255.0f;
        corner.b = m_tDisplayedColor.b / 255.0f;
        corner.a = m_uDisplayedOpacity / 255.0f;
    }
}

void KLLayerColor::draw()
{
    // State, program and uniforms come first, then the member arrays as tightly packed (stride 0)
    // two-float positions and four-float colours.
    klGLEnable(m_eGLServerState);
    if (m_pShaderProgram != nullptr)
    {
        m_pShaderProgram->use();
        m_pShaderProgram->setUniformsForBuiltins();
    }
    klGLEnableVertexAttribs(kKLVertexAttribFlag_Position | kKLVertexAttribFlag_Color);
    glVertexAttribPointer(kKLVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kKLVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);
    klGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // Four vertices in strip order make the rectangle's two triangles; the counter rises by one
    // per draw.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++drawCallCounter;
}

// Both setters hold the layer while the cascade runs: a child's update may let it go, and its
// corner colours are written afterwards.
void KLLayerColor::setOpacity(GLubyte opacity)
{
    retain();
    KLLayerRGBA::setOpacity(opacity);
    updateColor();
    release();
}

void KLLayerColor::setColor(const klColor3B& color)
{
    retain();
    KLLayerRGBA::setColor(color);
    updateColor();
    release();
}

// Held as the setters are: the cascade on to the children may let the layer go before its corners are written.
void KLLayerColor::updateDisplayedOpacity(GLubyte parentOpacity)
{
    retain();
    KLLayerRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
    release();
}

void KLLayerColor::updateDisplayedColor(const klColor3B& parentColor)
{
    retain();
    KLLayerRGBA::updateDisplayedColor(parentColor);
    updateColor();
    release();
}

_klBlendFunc KLLayerColor::getBlendFunc() const
{
    return m_tBlendFunc;
}

void KLLayerColor::setBlendFunc(_klBlendFunc blendFunc)
{
    m_tBlendFunc = blendFunc;
}

// --- KLLayerGradient ---------------------------------------------------------------------------

KLLayerGradient::KLLayerGradient()
    : m_endColor(klColor3BMake(0, 0, 0)), m_cStartOpacity(255), m_cEndOpacity(255), m_AlongVector(0.0f, 0.0f),
      m_bCompressedInterpolation(true)
{
}

KLLayerGradient::~KLLayerGradient() {}

KLLayerGradient* KLLayerGradient::create()
{
    KLLayerGradient* layer = new KLLayerGradient();
    if (!layer->init())
    {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool KLLayerGradient::init()
{
    // Both ends opaque black, so nothing visible changes until a colour is set.
    return initWithColor(klColor4BMake(0, 0, 0, 255), klColor4BMake(0, 0, 0, 255));
}

bool KLLayerGradient::initWithColor(const klColor4B& start, const klColor4B& end)
{
    return initWithColor(start, end, KLPoint(0.0f, -1.0f));
}

bool KLLayerGradient::initWithColor(const klColor4B& start, const klColor4B& end, const KLPoint& v)
{
    // Gradient fields are set before the base init because that init calls the virtual
    // updateColor, which reads them. The start colour goes in at alpha 255, so displayed opacity
    // starts full and the start alpha lives in the start opacity; compression is always switched
    // on here.
    m_endColor = klColor3BMake(end.r, end.g, end.b);
    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = v;
    m_bCompressedInterpolation = true;
    return KLLayerColor::initWithColor(klColor4BMake(start.r, start.g, start.b, 255));
}

void KLLayerGradient::updateColor()
{
    // Starts from the solid fill, so a zero vector leaves every corner the start colour at
    // displayed opacity, ignoring the start and end opacities.
    KLLayerColor::updateColor();

    const float h = m_AlongVector.getLength();
    if (h == 0.0f)
    {
        return;
    }

    // Each corner's weight is k = (c - u.d)/(2c), d being the corner's direction (plus or minus 1,
    // plus or minus 1) from the centre and c = sqrt 2, so a unit u keeps k within 0 to 1.
    const float c = 1.4142135f;
    KLPoint u(m_AlongVector.x / h, m_AlongVector.y / h);
    // Compression scales u so that |u.x| + |u.y| = c. For the vector (1, 0) that makes k = 1, 0,
    // 1, 0, start on the left edge and end on the right; without it k is about 0.854 and 0.146. A
    // diagonal such as (1, 1) already sums to c and is unchanged.
    if (m_bCompressedInterpolation)
    {
        const float h2 = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
        u = u * (h2 * c);
    }

    // Both ends' alphas are scaled by the displayed opacity: start opacity 255 under displayed 128
    // gives about 0.502. The end colour, unlike the start, is not tinted by the cascade.
    const float opacityf = m_uDisplayedOpacity / 255.0f;
    const klColor4F S = {m_tDisplayedColor.r / 255.0f, m_tDisplayedColor.g / 255.0f, m_tDisplayedColor.b / 255.0f,
                         m_cStartOpacity * opacityf / 255.0f};
    const klColor4F E = {m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                         m_cEndOpacity * opacityf / 255.0f};

    const float k[4] = {
        (c + u.x + u.y) / (2.0f * c),
        (c - u.x + u.y) / (2.0f * c),
        (c + u.x - u.y) / (2.0f * c),
        (c - u.x - u.y) / (2.0f * c),
    };
    // k = 1 gives the start colour, 0 the end: for the default (0, -1), corners 2 and 3 at the top
    // take the start, 0 and 1 at the bottom the end.
    for (int i = 0; i < 4; ++i)
    {
        m_pSquareColors[i].r = E.r + (S.r - E.r) * k[i];
        m_pSquareColors[i].g = E.g + (S.g - E.g) * k[i];
        m_pSquareColors[i].b = E.b + (S.b - E.b) * k[i];
        m_pSquareColors[i].a = E.a + (S.a - E.a) * k[i];
    }
}

const klColor3B& KLLayerGradient::getStartColor() const
{
    // The real colour, so a parent's cascaded tint is not reflected here.
    return m_tRealColor;
}

void KLLayerGradient::setStartColor(const klColor3B& color)
{
    // Through the colour layer's setter, so the start colour cascades and the corners are
    // recomputed.
    setColor(color);
}

const klColor3B& KLLayerGradient::getEndColor() const
{
    return m_endColor;
}

void KLLayerGradient::setEndColor(const klColor3B& color)
{
    // The end colour bypasses the cascade and is applied as given.
    m_endColor = color;
    updateColor();
}

GLubyte KLLayerGradient::getStartOpacity() const
{
    return m_cStartOpacity;
}

void KLLayerGradient::setStartOpacity(GLubyte opacity)
{
    m_cStartOpacity = opacity;
    updateColor();
}

GLubyte KLLayerGradient::getEndOpacity() const
{
    return m_cEndOpacity;
}

void KLLayerGradient::setEndOpacity(GLubyte opacity)
{
    m_cEndOpacity = opacity;
    updateColor();
}

const KLPoint& KLLayerGradient::getVector() const
{
    return m_AlongVector;
}

void KLLayerGradient::setVector(const KLPoint& alongVector)
{
    // Only the direction counts, since updateColor normalises; (0, 0) falls back to the solid
    // fill.
    m_AlongVector = alongVector;
    updateColor();
}

void KLLayerGradient::setCompressedInterpolation(bool compress)
{
    m_bCompressedInterpolation = compress;
    updateColor();
}

bool KLLayerGradient::isCompressedInterpolation() const
{
    return m_bCompressedInterpolation;
}

} // namespace kiln
