#pragma once
// The two banner ads: IOSAdmobManager owns the bottom banner (tag 0) and the top banner
// (tag 1), each an IOSAdmob on a banner view of the ads service. On this platform the banner
// view is a placeholder: a load always succeeds (unless a test makes it fail), its answer
// arrives on the main thread at a later frame, and a visible loaded banner is drawn as a
// rectangle over the finished frame so screenshots show it. No network is used.

#include "kiln/base/KLGeometry.h"

#include <string>

class IOSAdmob;

// What the ads service asks for: a plain request, with no test devices, keywords or targeting.
struct AdRequest
{
};

// The ads service's banner view. Frames are in points of the window, y growing downwards.
class AdBannerView
{
public:
    explicit AdBannerView(const kiln::KLRect& frame) : frame(frame) {}

    // Starts loading; the delegate hears of the result at a later frame.
    void loadRequest(const AdRequest& request);

    // Test seam: the next `count` loads of any banner fail.
    static void failNextLoads(int count);

    kiln::KLRect frame;
    bool hidden = false;
    bool hasAd = false;
    int loadCount = 0;
    int tag = 0;
    std::string adUnitID;
    IOSAdmob* delegate = nullptr;
};

class IOSAdmob
{
public:
    IOSAdmob() = default;
    // The manager's banners live until the process ends; a banner of its own goes with its view
    // once no load is waiting for an answer.
    ~IOSAdmob() { delete _adBannerView; }
    IOSAdmob(const IOSAdmob&) = delete;
    IOSAdmob& operator=(const IOSAdmob&) = delete;

    IOSAdmob* init();
    void startRequestAdmob(const char* adUnit, int tag);
    void setAdmobHidden(bool hidden);
    AdRequest createRequest();

    // The banner view's delegate callbacks.
    void adViewDidReceiveAd(AdBannerView* view);
    void adViewDidFailToReceiveAd(AdBannerView* view, const std::string& reason);

    bool isHidden() const { return _isHidden; }
    void setIsHidden(bool hidden) { _isHidden = hidden; }
    AdBannerView* adBannerView() const { return _adBannerView; }
    const kiln::KLRect& adRect() const { return _adRect; }
    void setAdRect(const kiln::KLRect& rect) { _adRect = rect; }

private:
    bool _isHidden = false;
    AdBannerView* _adBannerView = nullptr;
    kiln::KLRect _adRect;
};

class IOSAdmobManager
{
public:
    // The shared manager, made on the first call; it and its banners live until the process ends.
    static IOSAdmobManager* getInstance();
    // Whether the manager exists yet (drawing asks without making it).
    static bool hasInstance();

    IOSAdmobManager* init();
    void startRequestBanner(const char* adUnit);
    void startRequestUpBanner(const char* adUnit);
    void setUpBannerHidden(bool hidden);

    IOSAdmob* banner() const { return _banner; }
    IOSAdmob* bannerUp() const { return _bannerUp; }

private:
    IOSAdmob* _banner = nullptr;
    IOSAdmob* _bannerUp = nullptr;
};
