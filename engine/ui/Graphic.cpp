/*
 * Gives UI elements their shared parts: the lookup of rect and canvas, a default hit test, the
 * colour product and the building of quads.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
    Canvas* found = nullptr;
    // Climbs to the top and keeps overwriting, so the highest enabled canvas wins over nested
    // ones; null when there is none.
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) found = c;
    return found;
}

bool Graphic::HitTestLocal(Vector2 local) const {
    const RectTransform* rt = rectTransform();
    return rt && rt->rect().Contains(local);
}

Color Graphic::drawColor() const {
    return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
}

void Graphic::AddQuad(std::vector<UiDrawQuad>& out, const UiRect& r, const UiRect& uv, Color c,
                      const Texture2D* texture) {
    UiDrawQuad q;
    // Corners run clockwise from the bottom left, and the uv corners keep the same order.
    q.position[0] = r.min();
    q.position[1] = {r.xMin(), r.yMax()};
    q.position[2] = r.max();
    q.position[3] = {r.xMax(), r.yMin()};
    q.uv[0] = uv.min();
    q.uv[1] = {uv.xMin(), uv.yMax()};
    q.uv[2] = uv.max();
    q.uv[3] = {uv.xMax(), uv.yMin()};
    q.color = c;
    q.texture = texture;
    out.push_back(q);
}

}  // namespace engine
