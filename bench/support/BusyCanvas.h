#pragma once
// A busy panel for the UI benchmarks: one canvas of 500 widgets showing 2,000 glyphs, on a card: a
// grid of 100 rows (4 columns of 25), each a nine-patch button face (Image + Button), an icon and two
// texts, "Level 001 Minuet" and a score "x12345" (20 glyphs a row). The sprites share one texture;
// the texts use the default font. `Tick` changes what a frame of a live panel changes: one counter
// text, and (scrolling) the grid's position, which moves every rect below it.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bench_support {

struct BusyCanvas {
    static constexpr int kRows = 100;
    engine::Canvas* canvas = nullptr;
    engine::RectTransform* grid = nullptr;
    std::vector<engine::Text*> scores;
    int widgets = 0;
    int frame = 0;

    static engine::RectTransform* Rect(const char* name, engine::Transform* parent, engine::Vector2 position,
                                       engine::Vector2 size) {
        auto* go = engine::GameObject::Create(name, parent);
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->set_sizeDelta(size);
        rt->set_anchoredPosition(position);
        return rt;
    }

    void Build() {
        using namespace engine;
        // One 64 x 64 texture: a face with a 16-pixel nine-patch border in one half, an icon in the other.
        std::vector<uint8_t> px(64 * 64 * 4);
        for (size_t i = 0; i < 64 * 64; ++i) {
            const bool edge = (i % 64) % 32 < 4 || (i % 64) % 32 > 27 || i / 64 < 4 || i / 64 > 59;
            px[i * 4 + 0] = edge ? 45 : 255;
            px[i * 4 + 1] = edge ? 42 : 138;
            px[i * 4 + 2] = edge ? 74 : 92;
            px[i * 4 + 3] = 255;
        }
        std::shared_ptr<Texture2D> texture = Texture2D::FromPixels(64, 64, px, "BusyKit");
        face_ = Sprite::Create(texture, {0, 0, 32, 64}, {0.5f, 0.5f}, {16, 16, 16, 16});
        icon_ = Sprite::Create(texture, {32, 0, 32, 32}, {0.5f, 0.5f});

        auto* root = GameObject::Create("BusyCanvas");
        root->AddComponent<RectTransform>();
        canvas = root->AddComponent<Canvas>();
        auto* card = Rect("Card", root->transform(), {0, 0}, {700, 1260});
        Image* cardFace = card->gameObject()->AddComponent<Image>();
        cardFace->set_sprite(face_);
        cardFace->set_type(Image::Type::Sliced);
        grid = Rect("Grid", card->transform(), {0, 0}, {680, 1225});
        for (int i = 0; i < kRows; ++i) {
            const float x = -255.0f + 170.0f * static_cast<float>(i % 4);
            const float y = 588.0f - 49.0f * static_cast<float>(i / 4);
            auto* row = Rect("Row", grid->transform(), {x, y}, {166, 46});
            Image* bg = row->gameObject()->AddComponent<Image>();
            bg->set_sprite(face_);
            bg->set_type(Image::Type::Sliced);
            row->gameObject()->AddComponent<Button>();
            Image* ic = Rect("Icon", row->transform(), {-66, 0}, {30, 30})->gameObject()->AddComponent<Image>();
            ic->set_sprite(icon_);
            ic->set_raycastTarget(false);
            char name[32];
            std::snprintf(name, sizeof name, "Level %03d Minuet", i + 1);
            Text* label = Rect("Label", row->transform(), {14, 9}, {130, 24})->gameObject()->AddComponent<Text>();
            label->set_text(name);
            label->set_fontSize(18);
            label->set_horizontalOverflow(HorizontalWrapMode::Overflow);
            label->set_raycastTarget(false);
            Text* score = Rect("Score", row->transform(), {14, -11}, {130, 22})->gameObject()->AddComponent<Text>();
            score->set_text("x" + std::to_string(10000 + i * 37));
            score->set_fontSize(16);
            score->set_raycastTarget(false);
            scores.push_back(score);
            widgets += 5;  // face, button, icon, two texts
        }
    }

    /// One frame's changes: a score counts up; with `scrolling`, the grid moves a pixel.
    void Tick(bool scrolling) {
        ++frame;
        scores[static_cast<size_t>(frame) % scores.size()]->set_text("x" + std::to_string(20000 + frame % 10000));
        if (scrolling) grid->set_anchoredPosition({0, static_cast<float>(frame % 2)});
    }

    /// Glyph quads in the last draw list.
    int Glyphs() const {
        int n = 0;
        for (const engine::UiDrawQuad& q : canvas->drawList()) n += q.glyphs ? 1 : 0;
        return n;
    }

private:
    std::shared_ptr<engine::Sprite> face_, icon_;
};

}  // namespace bench_support
