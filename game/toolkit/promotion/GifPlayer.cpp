#include "game/toolkit/promotion/GifPlayer.h"

#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "game/toolkit/tools/FileTool.h"

namespace game {

void GifPlayer::Play(const std::string& path) {
    path_ = path;
    picture_ = FileTool::GetSprite2dFromFile(path);  // logs why when it cannot
    playing_ = picture_ != nullptr;
    if (auto* image = GetComponent<engine::Image>()) {
        image->set_sprite(picture_);
        image->set_enabled(playing_);
    }
    if (playing_ && onLoaded) onLoaded();
}

void GifPlayer::Stop() { playing_ = false; }

void GifPlayer::Clear() {
    playing_ = false;
    picture_.reset();
    path_.clear();
    if (auto* image = GetComponent<engine::Image>()) {
        image->set_sprite(nullptr);
        image->set_enabled(false);
    }
}

CADENZO_COMPONENT(GifPlayer, "GifPlayer") {}

}  // namespace game
