/*
 * Flies the object with a tween from a recorded start to an offset, then either repeats the flight
 * or puts the object back.
 */
#include "game/gameplay/props/FlightProps.h"

#include "engine/core/Transform.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/tween/TransformTweens.h"

namespace game {

void FlightProps::Start() {
    // Must be recorded before the first flight, since playFly takes both its start and its target
    // from it.
    pos = transform()->localPosition();
    if (IsLoop) playFly();
}

void FlightProps::OnTriggerEnter(engine::Collider*) { playFly(); }

void FlightProps::playFly() {
    transform()->set_localPosition(pos);
    // A flight started as a loop keeps looping even if the flag changes meanwhile.
    const bool loop = IsLoop;
    engine::DOLocalMove(transform(), pos + AddPosition, duration)
        ->SetEase(engine::Ease::Linear)
        ->OnComplete([self = engine::Ref<FlightProps>(this), loop] {
            // The component may be gone by the time the tween completes.
            if (!self) return;
            if (loop) self->playFly();
            else self->FlyFinish();
        });
}

void FlightProps::FlyFinish() { transform()->set_localPosition(pos); }

CADENZO_COMPONENT(FlightProps, "FlightProps") {
    field("AddPosition", &FlightProps::AddPosition);
    field("duration", &FlightProps::duration);
    field("IsLoop", &FlightProps::IsLoop);
}

}  // namespace game
