#pragma once
// The scene type of a transition between two scenes. No transition is ever started; the type
// exists so that code can ask whether the running scene is one.

#include "kiln/nodes/KLScene.h"

namespace kiln
{

class KLTransitionScene : public KLScene
{
};

} // namespace kiln
