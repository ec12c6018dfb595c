#pragma once
// What the engine asks of the application: the launch and background/foreground callbacks,
// which the game supplies, and the platform services the application base provides.

namespace kiln
{

// The language of the user's first preferred language.
enum klLanguageType
{
    kLanguageEnglish = 0,
    kLanguageChinese = 1,
    kLanguageFrench = 2,
    kLanguageItalian = 3,
    kLanguageGerman = 4,
    kLanguageSpanish = 5,
    kLanguageDutch = 6,
    kLanguageRussian = 7,
    kLanguageKorean = 8,
    kLanguageJapanese = 9,
    kLanguageHungarian = 10,
    kLanguagePortuguese = 11,
    kLanguageArabic = 12,
};

enum TargetPlatform
{
    kTargetIphone = 4,
    kTargetIpad = 5,
};

class KLApplicationProtocol
{
public:
    virtual ~KLApplicationProtocol() {}

    // True starts the main loop.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Seconds between frames.
    virtual void setAnimationInterval(double interval) = 0;
    virtual klLanguageType getCurrentLanguage() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;
};

} // namespace kiln
