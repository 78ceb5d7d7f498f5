#pragma once
// Small pieces the panels share: finding their parts by name, writing a counter, showing and
// hiding parts, binding buttons, sounds and the flying reward icons.

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Button;
class Component;
class Object;
class Transform;
}  // namespace engine

namespace game::panel_parts {

/// A child by name: a direct child first, else the first match further down; null when none.
engine::Transform* FindChild(engine::Transform* parent, const std::string& name);
/// Writes `value` into the text on child 1 of a counter ("power", "diamond", "heart").
void WriteCount(engine::Transform* counter, int32_t value);
/// Activates or deactivates a part's object; nothing for null.
void SetActive(engine::Component* part, bool active);
/// Calls `action` on each click of `button` while `owner` lives; nothing for a null button.
void OnClick(engine::Button* button, const engine::Object* owner, std::function<void()> action);
/// Binds the button on the part named `name` below `parent` (the layouts name their buttons).
void OnClickChild(engine::Transform* parent, const std::string& name, const engine::Object* owner,
                  std::function<void()> action);
/// Plays an effect once ("tap", "reward", ...).
void PlaySound(const char* name);
/// Flies ten copies of `counter`'s child "icon" from `panel`'s origin to that icon.
void FlyIcons(engine::Transform* panel, engine::Transform* counter);

}  // namespace game::panel_parts
