#pragma once
// The platform-neutral half of the GL view: the frame size of the drawable, the design
// resolution the application lays itself out in with the scale factors and viewport that
// follow from it, and the entry through which the platform view hands raw touches to the
// engine. Raw touches carry native ids and frame-pixel positions; each live native id holds
// one of five touch slots, whose touch object travels to the touch delegate in design points.
// The platform view derives from it and supplies the GL operations. Main thread only.

#include "kiln/base/KLDelegateRef.h"
#include "kiln/base/KLGeometry.h"

namespace kiln
{

class EGLTouchDelegate;
class KLSet;
class KLTouch;
class KLTouchTable;

enum ResolutionPolicy
{
    // The design area fills the frame; each axis scales on its own.
    kResolutionExactFit = 0,
    // One scale, the larger: the design area covers the frame and may be cut.
    kResolutionNoBorder = 1,
    // One scale, the smaller: the whole design area shows, with borders.
    kResolutionShowAll = 2,
    // One scale from the height; the design width follows the frame.
    kResolutionFixedHeight = 3,
    // One scale from the width; the design height follows the frame.
    kResolutionFixedWidth = 4,
    // No design resolution set yet.
    kResolutionUnKnown = 5,
};

// Touch slots: at most this many fingers are followed at once.
constexpr int kKLMaxTouches = 5;

class KLEGLViewProtocol
{
public:
    KLEGLViewProtocol();
    virtual ~KLEGLViewProtocol();

    // Tears the view down (the director's purge calls it).
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    // Presents the frame drawn since the last call.
    virtual void swapBuffers() = 0;
    // Opens or closes the text keyboard. A view without a keyboard ignores it.
    virtual void setIMEKeyboardState(bool bOpen);

    // The drawable's size in pixels.
    virtual const KLSize& getFrameSize() const;
    // Sets the frame size and makes it the design size as well.
    virtual void setFrameSize(float width, float height);
    // The part of the design area on screen; differs from the design size only with no border.
    virtual KLSize getVisibleSize() const;
    virtual KLPoint getVisibleOrigin() const;
    // Sets the application's logical screen and how it maps to the frame; a zero width or
    // height changes nothing. The director's window then takes the design size.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const KLSize& getDesignResolutionSize() const;
    // The receiver of touch sets; not owned (the director's touch dispatcher), and
    // forgotten when it goes.
    virtual void setTouchDelegate(EGLTouchDelegate* pDelegate);
    // The GL viewport, given in design points.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    // The GL scissor box, given in design points.
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The GL scissor box in design points.
    virtual KLRect getScissorRect();
    // A null or empty name is ignored; longer names are cut to fit.
    virtual void setViewName(const char* pszViewName);

    // Raw touches: num native ids with their positions in frame pixels (origin top left).
    // A began id that holds a slot already is ignored; one that finds no free slot is ignored
    // until it begins again; moves of unknown ids are skipped. Ended and cancelled always reach the delegate,
    // even with an empty set.
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

    float getScaleX() const { return m_fScaleX; }
    float getScaleY() const { return m_fScaleY; }
    const KLRect& getViewPortRect() const { return m_obViewPortRect; }
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }
    const char* getViewName() const { return m_szViewName; }

    // The touches that are down, with their slots: one table for the whole process, since the
    // platform has one touch screen. The platform view asks it which touches are still open.
    static KLTouchTable& openTouches();

protected:
    // Moves the touches of the ids into the set, freeing their slots and forgetting the ids.
    void getSetOfTouchesEndOrCancel(KLSet& set, int num, int ids[], float xs[], float ys[]);
    // The touch of a slot moved to a position in frame pixels, in design points.
    void placeTouch(KLTouch* pTouch, int slot, float x, float y) const;

    KLDelegateRef<EGLTouchDelegate> m_touchDelegate;
    KLSize m_obScreenSize;
    KLSize m_obDesignResolutionSize;
    KLRect m_obViewPortRect;
    char m_szViewName[50];
    float m_fScaleX;
    float m_fScaleY;
    ResolutionPolicy m_eResolutionPolicy;

private:
    KLEGLViewProtocol(const KLEGLViewProtocol&) = delete;
    KLEGLViewProtocol& operator=(const KLEGLViewProtocol&) = delete;
};

} // namespace kiln
