/*
 * Decides which target receives typed text: a responding CustomUITextField subview, or the GL view
 * itself when m_bFirstResponder is set. It also simulates a soft keyboard occupying the bottom
 * third of the view. Showing and hiding switch SDL text input and post will/did notifications
 * through the default notification centre. The view receives those notifications once
 * didMoveToWindow has registered it. onUIKeyboardNotification converts each frame into GL units,
 * records caret and shown state, and forwards it to KLIMEDispatcher. handleKeyEvent routes SDL
 * text, backspace and return to the responding field first, then to the view. Subviews are
 * retained while listed in m_subviews.
 */
#include "kiln/platform/linux/KLKeyboardRouter.h"

#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/platform/KLEGLView.h"
#include "kiln/platform/linux/CustomUITextField.h"
#include "kiln/platform/linux/EAGLView.h"
#include "kiln/platform/linux/KLBrokenPipeGuard.h"
#include "kiln/platform/linux/StatusBarOrientation.h"
#include "kiln/platform/linux/SystemVersion.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace kiln
{

namespace
{

// The platform's small system font size, in points: the caret sits this far above the
// keyboard's top.
constexpr float kSmallSystemFontSize = 12.0f;
// How long the simulated keyboard takes to move in or out, in seconds.
constexpr double kSoftKeyboardDuration = 0.25;

// Text input goes on or off in the window system.
void switchWindowTextInput(bool on)
{
    KLBrokenPipeGuard guard;
    if (on)
    {
        SDL_StartTextInput();
    }
    else
    {
        SDL_StopTextInput();
    }
}

// The keyboard's frame turned from the status bar's orientation into the portrait view's
// frame; `viewHeight` becomes the height of the view as the keyboard sees it.
KLRect orientKeyboardFrame(const KLRect& frame, int orientation, float viewWidth, float viewHeight)
{
    // Screen frames have a top-left origin. In portrait with a 320x480 view, a keyboard frame (0,
    // 320, 320, 160) becomes (0, 480-320-160, 320, 160) = (0, 0, 320, 160), measured from the
    // bottom. The landscape cases swap x with y and width with height.
    const float x = frame.origin.x;
    const float y = frame.origin.y;
    const float w = frame.size.width;
    const float h = frame.size.height;
    switch (orientation)
    {
    case UIInterfaceOrientationPortrait:
        return KLRect(x, viewHeight - y - h, w, h);
    case UIInterfaceOrientationPortraitUpsideDown:
        return KLRect(viewWidth - x - w, y, w, h);
    case UIInterfaceOrientationLandscapeRight:
        return KLRect(y, x, h, w);
    case UIInterfaceOrientationLandscapeLeft:
        return KLRect(y, viewWidth - x - w, h, w);
    default:
        return frame;
    }
}

KLRect scaleRect(const KLRect& rect, float sx, float sy)
{
    return KLRect(rect.origin.x * sx, rect.origin.y * sy, rect.size.width * sx, rect.size.height * sy);
}

// Current systems always lay the keyboard out upright.
int keyboardOrientation()
{
    // From system version 8 on, portrait is always used, whatever the status bar reports.
    return systemVersion() >= 8.0f ? static_cast<int>(UIInterfaceOrientationPortrait) : statusBarOrientation();
}

} // namespace

KLKeyboardRouter::KLKeyboardRouter(EAGLView& view)
    : m_view(view), m_bKeyboardShown(false), m_bFirstResponder(false), m_bIsUseUITextField(true),
      m_caretRect(KLRectZero),
      m_bHasKeyboardShowNotification(false), m_keyboardShowNotification{KLKeyboardNotificationName::WillShow,
                                                                        KLRectZero, KLRectZero, 0.0},
      m_bSoftKeyboardUp(false)
{
}

// Clears any marked text as a side effect. It returns true only when the router is not in
// text-field mode, which it is from construction until becomeFirstResponder runs.
bool KLKeyboardRouter::canBecomeFirstResponder()
{
    m_markedText.clear();
    return !m_bIsUseUITextField;
}

bool KLKeyboardRouter::becomeFirstResponder()
{
    // Cleared first, so the check below always passes here. What remains of it is clearing the
    // marked text.
    m_bIsUseUITextField = false;
    if (!canBecomeFirstResponder())
    {
        return false;
    }
    if (m_bFirstResponder)
    {
        return true;
    }
    // Claimed before a text field lets go, so that the keyboard stays up in between.
    m_bFirstResponder = true;
    if (CustomUITextField* pField = respondingTextField())
    {
        // A field that refuses to let go undoes the claim, and the keyboard is left as it was.
        if (!pField->resignFirstResponder())
        {
            m_bFirstResponder = false;
            return false;
        }
    }
    showSoftKeyboard();
    return true;
}

bool KLKeyboardRouter::resignFirstResponder()
{
    m_bIsUseUITextField = true;
    if (!m_bFirstResponder)
    {
        return true;
    }
    m_bFirstResponder = false;
    // When a text field has already taken over, the keyboard stays up for it.
    if (respondingTextField() == nullptr)
    {
        hideSoftKeyboard();
    }
    return true;
}

CustomUITextField* KLKeyboardRouter::respondingTextField() const
{
    for (CustomUITextField* pField : m_subviews)
    {
        if (pField->isFirstResponder())
        {
            return pField;
        }
    }
    return nullptr;
}

bool KLKeyboardRouter::textFieldTakesKeyboard(CustomUITextField* pField)
{
    CustomUITextField* pPrevious = respondingTextField();
    // The new field is marked before the old one resigns, so any check made during the hand-over
    // still finds a field holding the keyboard. The mark is undone if the old field refuses.
    pField->m_bFirstResponder = true;
    if (pPrevious != nullptr && !pPrevious->resignFirstResponder())
    {
        pField->m_bFirstResponder = false;
        return false;
    }
    if (m_bFirstResponder)
    {
        // The view gives up its own claim. Because a field now responds, that resign does not hide
        // the keyboard.
        resignFirstResponder();
    }
    showSoftKeyboard();
    return true;
}

void KLKeyboardRouter::textFieldReleasesKeyboard()
{
    // Hides the keyboard only when neither the view nor any field still holds it.
    if (!m_bFirstResponder && respondingTextField() == nullptr)
    {
        hideSoftKeyboard();
    }
}

void KLKeyboardRouter::addSubview(CustomUITextField* pField)
{
    if (pField == nullptr || pField->m_pSuperview == &m_view)
    {
        return;
    }
    // Retained before leaving its old superview, so a release done there cannot drop its last
    // reference.
    pField->retain();
    if (pField->m_pSuperview != nullptr)
    {
        pField->removeFromSuperview();
    }
    m_subviews.push_back(pField);
    pField->m_pSuperview = &m_view;
}

void KLKeyboardRouter::removeSubview(CustomUITextField* pField)
{
    auto found = std::find(m_subviews.begin(), m_subviews.end(), pField);
    if (found == m_subviews.end())
    {
        return;
    }
    // An unlisted field is ignored. The back pointer is cleared before the release, because the
    // release may be the last reference.
    m_subviews.erase(found);
    pField->m_pSuperview = nullptr;
    pField->release();
}

void KLKeyboardRouter::releaseSubviews()
{
    for (CustomUITextField* pField : m_subviews)
    {
        pField->m_pSuperview = nullptr;
        // Flags are cleared directly rather than through resignFirstResponder, and the keyboard
        // state is not changed.
        pField->m_bFirstResponder = false;
        pField->release();
    }
    m_subviews.clear();
}

KLRect KLKeyboardRouter::softKeyboardFrame(bool up) const
{
    const KLRect& original = m_view.m_originalRect;
    const float width = original.size.width;
    // The keyboard is the bottom third of the original rect. For a rect of (0, 0, 320, 480), it is
    // (0, 320, 320, 160) when up and (0, 480, 320, 160), just below the view, when down.
    const float height = original.size.height / 3.0f;
    const float bottom = original.origin.y + original.size.height;
    return KLRect(original.origin.x, up ? bottom - height : bottom, width, height);
}

void KLKeyboardRouter::showSoftKeyboard()
{
    if (m_bSoftKeyboardUp)
    {
        return;
    }
    // Set before posting, so listeners see the keyboard as up, and a hide from a listener can
    // clear it before DidShow.
    m_bSoftKeyboardUp = true;
    if (m_view.isInWindow())
    {
        switchWindowTextInput(true);
    }
    postKeyboardNotification(KLKeyboardNotificationName::WillShow, true);
    // Hidden again by the will-show's listeners: the hide had the last word.
    if (m_bSoftKeyboardUp)
    {
        postKeyboardNotification(KLKeyboardNotificationName::DidShow, true);
    }
}

void KLKeyboardRouter::hideSoftKeyboard()
{
    if (!m_bSoftKeyboardUp)
    {
        return;
    }
    m_bSoftKeyboardUp = false;
    // SDL text input is switched only while the view is in a window; windowOpened catches up
    // later.
    if (m_view.isInWindow())
    {
        switchWindowTextInput(false);
    }
    postKeyboardNotification(KLKeyboardNotificationName::WillHide, false);
    // Shown again by the will-hide's listeners: the show had the last word.
    if (!m_bSoftKeyboardUp)
    {
        postKeyboardNotification(KLKeyboardNotificationName::DidHide, false);
    }
}

void KLKeyboardRouter::windowOpened()
{
    // Brings SDL text input in line with shows and hides that happened while there was no window.
    switchWindowTextInput(m_bSoftKeyboardUp);
}

void KLKeyboardRouter::postKeyboardNotification(KLKeyboardNotificationName name, bool up)
{
    // The begin frame is the opposite state and the end frame is the target state, so a show moves
    // from below the view into its bottom third.
    const KLKeyboardNotification notification{name, softKeyboardFrame(!up), softKeyboardFrame(up),
                                              kSoftKeyboardDuration};
    KLKeyboardNotificationCenter::defaultCenter()->postNotification(notification);
}

void KLKeyboardRouter::didMoveToWindow()
{
    // Registers the view, not the router. Calling this again only replaces the handler, so
    // repeated moves to a window do not add duplicates.
    KLKeyboardNotificationCenter::defaultCenter()->addObserver(&m_view, &KLKeyboardRouter::keyboardNotificationHandler);
}

void KLKeyboardRouter::keyboardNotificationHandler(void* observer, const KLKeyboardNotification& notification)
{
    static_cast<EAGLView*>(observer)->onUIKeyboardNotification(notification);
}

void KLKeyboardRouter::setKeyboardShowNotification(const KLKeyboardNotification* notification)
{
    // A null pointer forgets the stored notification; otherwise a copy is kept for
    // doAnimationWhenAnotherEditBeClicked.
    m_bHasKeyboardShowNotification = notification != nullptr;
    if (notification != nullptr)
    {
        m_keyboardShowNotification = *notification;
    }
}

void KLKeyboardRouter::onUIKeyboardNotification(const KLKeyboardNotification& notification)
{
    // Screen points into the view's own coordinates.
    const KLRect& frame = m_view.m_frame;
    const KLPoint origin = frame.origin;
    KLRect begin(notification.beginFrame.origin.x - origin.x, notification.beginFrame.origin.y - origin.y,
                 notification.beginFrame.size.width, notification.beginFrame.size.height);
    KLRect end(notification.endFrame.origin.x - origin.x, notification.endFrame.origin.y - origin.y,
               notification.endFrame.size.width, notification.endFrame.size.height);
    const float viewWidth = frame.size.width;
    float viewHeight = frame.size.height;

    const int orientation = keyboardOrientation();
    begin = orientKeyboardFrame(begin, orientation, viewWidth, viewHeight);
    end = orientKeyboardFrame(end, orientation, viewWidth, viewHeight);
    if (orientation == UIInterfaceOrientationLandscapeRight || orientation == UIInterfaceOrientationLandscapeLeft)
    {
        // Sideways, the keyboard sees the view's width as its height.
        viewHeight = viewWidth;
    }

    // The frames are converted from points to pixels here, and then divided by the GL view's scale
    // to reach design units.
    const float contentScale = m_view.contentScaleFactor();
    begin = scaleRect(begin, contentScale, contentScale);
    end = scaleRect(end, contentScale, contentScale);

    KLEGLView* pGLView = KLEGLView::sharedOpenGLView();
    const float viewportY = pGLView->getViewPortRect().origin.y;
    // A negative viewport origin means the viewport starts below the view. For example, at -40 the
    // begin frame moves down by 40 and both heights grow by 40.
    if (viewportY < 0.0f)
    {
        begin.origin.y += viewportY;
        begin.size.height -= viewportY;
        end.size.height -= viewportY;
    }
    const float sx = 1.0f / pGLView->getScaleX();
    const float sy = 1.0f / pGLView->getScaleY();
    KLIMEKeyboardNotificationInfo info{scaleRect(begin, sx, sy), scaleRect(end, sx, sy),
                                       static_cast<float>(notification.duration)};

    // The view's state changes before the text-input objects hear of it: a keyboard they hide or
    // show again from their callbacks has the last word.
    KLIMEDispatcher* pDispatcher = KLIMEDispatcher::sharedDispatcher();
    switch (notification.name)
    {
    case KLKeyboardNotificationName::WillShow:
        setKeyboardShowNotification(&notification);
        pDispatcher->dispatchKeyboardWillShow(info);
        break;
    case KLKeyboardNotificationName::DidShow:
        // The caret is a zero-height line kSmallSystemFontSize above the keyboard's top, with y
        // measured from viewHeight.
        m_caretRect =
            KLRect(info.end.origin.x, viewHeight - (info.end.origin.y + info.end.size.height + kSmallSystemFontSize),
                   info.end.size.width, 0.0f);
        m_bKeyboardShown = true;
        pDispatcher->dispatchKeyboardDidShow(info);
        break;
    case KLKeyboardNotificationName::WillHide:
        pDispatcher->dispatchKeyboardWillHide(info);
        break;
    case KLKeyboardNotificationName::DidHide:
        m_caretRect = KLRectZero;
        m_bKeyboardShown = false;
        pDispatcher->dispatchKeyboardDidHide(info);
        break;
    }
}

void KLKeyboardRouter::insertText(const char* text)
{
    // Typing commits nothing from the marked text; the marked text is simply discarded. A null
    // text still clears it.
    m_markedText.clear();
    if (text != nullptr)
    {
        KLIMEDispatcher::sharedDispatcher()->dispatchInsertText(text, static_cast<int>(std::strlen(text)));
    }
}

void KLKeyboardRouter::deleteBackward()
{
    m_markedText.clear();
    KLIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void KLKeyboardRouter::setMarkedText(const char* text)
{
    // Marked text is only stored here; the engine hears of it through unmarkText.
    m_markedText = text != nullptr ? text : "";
}

void KLKeyboardRouter::unmarkText()
{
    if (m_markedText.empty())
    {
        return;
    }
    // Taken first: the text-input object may type again from its callback.
    std::string marked;
    // The swap leaves m_markedText empty before the dispatch, so text typed from a callback starts
    // fresh.
    marked.swap(m_markedText);
    KLIMEDispatcher::sharedDispatcher()->dispatchInsertText(marked.c_str(), static_cast<int>(marked.size()));
}

void KLKeyboardRouter::doAnimationWhenKeyboardMoveWithDuration(float distance)
{
    const float contentScale = m_view.contentScaleFactor();
    // A negative distance is clamped to 0, and the GL units are converted to view points. For
    // example, a distance of 100 at scaleY 2 and content scale 2 gives 100 points. A content scale
    // of 0 skips the division.
    float d = std::max(distance, 0.0f) * KLEGLView::sharedOpenGLView()->getScaleY();
    if (contentScale != 0.0f)
    {
        d /= contentScale;
    }
    // Starts from the original rect rather than the current frame, so repeated calls do not add
    // up.
    KLRect frame = m_view.m_originalRect;
    switch (keyboardOrientation())
    {
    case UIInterfaceOrientationPortrait:
        frame.origin.y -= d;
        break;
    case UIInterfaceOrientationPortraitUpsideDown:
        frame.origin.y += d;
        break;
    case UIInterfaceOrientationLandscapeRight:
        frame.origin.x += d;
        break;
    case UIInterfaceOrientationLandscapeLeft:
        frame.origin.x -= d;
        break;
    default:
        // With an unknown orientation the view stays where it is.
        return;
    }
    // The move is immediate: the next presented frame shows the view at its new place.
    int previousX = 0;
    int previousY = 0;
    // The old draw offset is read before the frame changes, and then passed to the presenter with
    // the new frame in place.
    m_view.windowDrawOffset(&previousX, &previousY);
    m_view.m_frame = frame;
    m_view.m_presenter.moveWindowDrawing(previousX, previousY);
}

void KLKeyboardRouter::doAnimationWhenAnotherEditBeClicked()
{
    // Replays the last will-show to every observer, so a newly clicked edit receives the keyboard
    // geometry without the keyboard moving. Nothing happens if none has been recorded.
    if (m_bHasKeyboardShowNotification)
    {
        const KLKeyboardNotification again = m_keyboardShowNotification;
        KLKeyboardNotificationCenter::defaultCenter()->postNotification(again);
    }
}

void KLKeyboardRouter::handleTouchesAfterKeyboardShow()
{
    // Only a responding text field resigns; the view's own claim is kept.
    if (CustomUITextField* pField = respondingTextField())
    {
        pField->resignFirstResponder();
    }
}

void KLKeyboardRouter::handleKeyEvent(const SDL_Event& event)
{
    // With the simulated keyboard down, all text and keys are dropped.
    if (!m_bSoftKeyboardUp)
    {
        return;
    }
    CustomUITextField* pField = respondingTextField();
    if (event.type == SDL_TEXTINPUT)
    {
        // The responding field comes first and the view second. With neither, the text is dropped.
        if (pField != nullptr)
        {
            pField->insertText(event.text.text);
        }
        else if (m_bFirstResponder)
        {
            insertText(event.text.text);
        }
        return;
    }
    // Any event that is not text input is read as a key event. Only backspace, return and keypad
    // enter act; every other key is ignored.
    switch (event.key.keysym.sym)
    {
    case SDLK_BACKSPACE:
        if (pField != nullptr)
        {
            pField->deleteBackward();
        }
        else if (m_bFirstResponder)
        {
            deleteBackward();
        }
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // The keyboard's return key: a text field asks its delegate, the engine gets a newline.
        if (pField != nullptr)
        {
            pField->returnKey();
        }
        else if (m_bFirstResponder)
        {
            insertText("\n");
        }
        break;
    default:
        break;
    }
}

} // namespace kiln
