#pragma once
// The view controller that holds the game's GL view. The window here never rotates; the answers
// are those the game gives its platform: portrait and both landscapes, rotating freely.

namespace kiln
{
class EAGLView;
}

class RootViewController
{
public:
    // Portrait (2), landscape left (16) and landscape right (8); not upside down.
    static constexpr unsigned kSupportedOrientations = 26;

    unsigned supportedInterfaceOrientations() const { return kSupportedOrientations; }
    bool shouldAutorotate() const { return true; }

    kiln::EAGLView* view = nullptr;
    bool wantsFullScreenLayout = false;
};
