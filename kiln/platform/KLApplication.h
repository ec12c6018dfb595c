#pragma once
// The single application object. The game's application class derives from it and supplies
// the launch and background/foreground callbacks; the base starts the frame pump and answers
// the platform questions (language, device kind).

#include "kiln/platform/KLApplicationProtocol.h"

namespace kiln
{

// The language a language code names ("zh", "en", ... exactly); any other code, or none, is
// English.
klLanguageType klLanguageTypeForCode(const char* code);

class KLApplication : public KLApplicationProtocol
{
public:
    // Registers the object as the instance; a second instance stops the program.
    KLApplication();
    // Only the registered instance may be destroyed; anything else stops the program.
    ~KLApplication() override;

    // Calls the launch handler and, when it answers true, starts the frame pump. Always 0.
    int run();

    // The instance; asking before one exists stops the program.
    static KLApplication* sharedApplication();

    // Hands the interval to the frame pump, which ticks every ⌊seconds × 60⌋ sixtieths of a
    // second from then on.
    void setAnimationInterval(double interval) override;
    // The language of the user's first preferred language.
    klLanguageType getCurrentLanguage() override;
    // The device kind: a phone unless set otherwise.
    TargetPlatform getTargetPlatform() override;

    // A language code that takes the place of the user's preferences (the --lang option), its
    // language part in any case; null or empty returns to the preferences.
    static void setPreferredLanguage(const char* code);
    // The device kind getTargetPlatform answers.
    static void setTargetPlatform(TargetPlatform platform);

protected:
    static KLApplication* sm_pSharedApplication;

private:
    KLApplication(const KLApplication&) = delete;
    KLApplication& operator=(const KLApplication&) = delete;
};

} // namespace kiln
