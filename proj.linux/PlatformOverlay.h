#pragma once
// Draws what the platform's own views would show over the game: the loaded, visible banners
// and a presented interstitial, as plain rectangles in window coordinates over the finished
// frame, so that screenshots show them. The director visits it after the running scene.

#include "kiln/nodes/KLNode.h"

class PlatformOverlay : public kiln::KLNode
{
public:
    static PlatformOverlay* create();

    void visit() override;

private:
    static void fillWindowRect(const kiln::KLRect& rect, float grey);
};
