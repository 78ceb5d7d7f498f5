#pragma once
// Small pieces the panels share: finding their parts by name, writing a counter, showing and
// hiding parts, binding buttons, sounds and the flying reward icons.

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Button;
class Component;
class GameObject;
class Object;
class Transform;
}  // namespace engine

namespace game {
class SongData;
}

namespace game::panel_parts {

/// A child by name: a direct child first, else the first match further down; null when none.
engine::Transform* FindChild(engine::Transform* parent, const std::string& name);
/// Writes `value` into the text on child 1 of a counter ("power", "diamond", "heart").
void WriteCount(engine::Transform* counter, int32_t value);
/// Activates or deactivates a part's object; nothing for null.
void SetActive(engine::Component* part, bool active);
void SetActive(engine::GameObject* part, bool active);
/// Writes `text` into the Text on `carrier`'s object; nothing without one.
void SetText(engine::Component* carrier, const std::string& text);
/// Calls `action` on each click of `button` while `owner` lives; nothing for a null button.
void OnClick(engine::Button* button, const engine::Object* owner, std::function<void()> action);
/// Binds the button on the part named `name` below `parent` (the layouts name their buttons).
void OnClickChild(engine::Transform* parent, const std::string& name, const engine::Object* owner,
                  std::function<void()> action);
/// Plays an effect once ("tap", "reward", ...).
void PlaySound(const char* name);
/// Flies ten copies of `counter`'s child "icon" from `panel`'s origin to that icon.
void FlyIcons(engine::Transform* panel, engine::Transform* counter);
/// Shows a toast.
void Toast(const std::string& text);

/// The record's row of the current level (GameManager::curLevelID), or null.
SongData* CurrentRow();
/// The analytics label of a level position: "Level" and at least two digits ("Level03").
std::string LevelLabel(int32_t position);

/// Asks for a rewarded video for the offer `label`. The answer may come from the ad network's
/// thread, so `granted` (watched) or `refused` (not watched; may be empty) runs on the main thread
/// through the dispatcher, and only while `owner` lives.
void RequestVideo(engine::Component* owner, const std::string& label, std::function<void()> granted,
                  std::function<void()> refused = {});

}  // namespace game::panel_parts
