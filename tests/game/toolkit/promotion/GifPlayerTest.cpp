// The promotion artwork's player: a GIF's frames in turn at their delays, in real time; bytes that
// are no picture refused.

#include "game/toolkit/promotion/GifPlayer.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "game/toolkit/download/ToolkitTestUtil.h"
#include "support/EngineTest.h"
#include "support/GifWriter.h"
#include "support/TempDir.h"

namespace {

using game::GifPlayer;

// Plays small GIF files, written to a temporary folder, through a GifPlayer that shares its object
// with an Image. Play loads the file within the call and reports through onLoaded, after which
// frames move the player on and swap the image's sprite. A file that cannot be read as a picture
// leaves the count at 0 and the image disabled.
class GifPlayerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto* go = engine::GameObject::Create("gif");
        image = go->AddComponent<engine::Image>();
        player = go->AddComponent<GifPlayer>();
        player->onLoaded = [this] { ++loaded; };
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        toolkit_test::WriteFile(dir.file(name), std::string(bytes.begin(), bytes.end()));
    }

    testing_support::TempDir dir;
    engine::Image* image = nullptr;
    GifPlayer* player = nullptr;
    int loaded = 0;
};

TEST_F(GifPlayerTest, PlaysTheFramesAtTheirDelaysWhateverTheTimeScale) {
    testing_support::GifWriter gif(2, 1);
    // GIF delays are in hundredths of a second: 50 and 20 give 0.5 s and 0.2 s, a round of 0.7 s.
    gif.control(1, 50);
    gif.frame(0, 0, 2, 1, {0, 1});
    gif.control(1, 20);
    gif.frame(0, 0, 2, 1, {2, 3});
    write("a_gif_.bytes", gif.done());
    player->Play(dir.file("a_gif_.bytes"));
    EXPECT_EQ(loaded, 1);
    ASSERT_EQ(player->FrameCount(), 2u);
    EXPECT_TRUE(image->enabled());
    const auto* first = image->sprite().get();
    // With scaled time stopped, the playback can advance on real time only.
    engine::Time::set_timeScale(0);
    Frames(27);  // 0.45 s
    EXPECT_EQ(player->CurrentFrame(), 0u);
    Frames(6);  // 0.55 s
    EXPECT_EQ(player->CurrentFrame(), 1u);
    EXPECT_NE(image->sprite().get(), first);
    Frames(12);  // 0.75 s: round again
    EXPECT_EQ(player->CurrentFrame(), 0u);
    // The same pointer comes back, so the second round reuses the first round's sprite.
    EXPECT_EQ(image->sprite().get(), first);
    engine::Time::set_timeScale(1);
}

TEST_F(GifPlayerTest, BytesThatAreNoPictureAreRefused) {
    // The signature is right but just one byte follows it, so a check of the signature alone would
    // accept this file.
    write("bad_gif_.bytes", {'G', 'I', 'F', '8', '9', 'a', 0});
    player->Play(dir.file("bad_gif_.bytes"));
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(image->enabled());
    write("text_gif_.bytes", {'h', 'e', 'l', 'l', 'o'});
    player->Play(dir.file("text_gif_.bytes"));
    EXPECT_EQ(loaded, 0);
    player->Play(dir.file("missing"));
    EXPECT_EQ(loaded, 0);
}

}  // namespace
