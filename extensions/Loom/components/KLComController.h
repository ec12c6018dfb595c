#pragma once
// The scene component that stands for a controller (game logic) on its owner node. Added to the
// owner it schedules the owner's per-frame update, which updates the owner's components; its own
// update, input handlers and serialize do nothing. Registered with the object factory as
// "KLComController".

#include "extensions/Loom/components/KLInputDelegate.h"
#include "kiln/nodes/KLComponent.h"

namespace kiln
{
namespace extension
{

class KLComController : public KLComponent, public KLInputDelegate
{
public:
    KLComController();
    // Switches off every input kind still on, so the accelerometer keeps no pointer to it.
    ~KLComController() override;

    static KLComController* create();
    static KLObject* createInstance();

    void update(float dt) override;
    bool init() override;
    // Schedules the owner's per-frame update (priority 0).
    void onEnter() override;
    // Leaves the owner scheduled and the input registrations as they are.
    void onExit() override;
    bool isEnabled() const override;
    void setEnabled(bool b) override;
};

} // namespace extension
} // namespace kiln
