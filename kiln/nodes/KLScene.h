#pragma once
// The root node of a screen. The director runs one scene at a time; a scene covers the window
// and is placed by its bottom-left corner.

#include "kiln/nodes/KLNode.h"

namespace kiln
{

class KLScene : public KLNode
{
public:
    KLScene();
    ~KLScene() override;

    // A new scene of the window's size, autoreleased; null when init fails.
    static KLScene* create();

    // Takes the window size as content size.
    bool init() override;

private:
    KLScene(const KLScene&) = delete;
    KLScene& operator=(const KLScene&) = delete;
};

} // namespace kiln
