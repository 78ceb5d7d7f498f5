// The engine's own components in scene and template files (every one registered, its file-facing
// fields arriving), the materials and clips those fields make, and the audio clip and texture
// asset kinds from the resources folder and from bundles.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "SceneTestSupport.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/VideoPlayer.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/AssetBundle.h"
#include "engine/resources/AssetBundleWriter.h"
#include "engine/scene/SceneFile.h"

namespace scene_test {
namespace {

using namespace engine;

/// A mono 16-bit PCM WAV file of `samples` frames of silence at `rate` Hz.
std::string Wav(uint32_t samples, uint32_t rate) {
    // Writes the usual 44-byte header and then the samples. Wav(4000, 8000) has 8,000 data bytes,
    // is 8,044 bytes long and plays for 4000 / 8000 = 0.5 s, the length the tests below expect.
    std::string out;
    auto u32 = [&](uint32_t v) {
        // WAV numbers are little-endian, so the bytes are written lowest first, whatever the
        // machine's own order is.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    const uint32_t dataBytes = samples * 2;
    out += "RIFF";
    // This size leaves out the first 8 bytes, the tag and the size field itself: 44 - 8 = 36, plus
    // the data.
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);  // bytes per second
    u16(2);         // block align
    u16(16);        // bits per sample
    out += "data";
    u32(dataBytes);
    // In signed 16-bit PCM a sample of zero is silence, so zero bytes are enough.
    out.append(dataBytes, '\0');
    return out;
}

/// A 2 x 2 PNG, rows from the top: red, green / blue, white.
std::string Png() {
    // Four bytes per pixel, in the order red, green, blue, alpha. The four colours differ so that
    // a flipped or swapped row or column shows up.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::string out;
    // The encoder hands its output to a callback, which appends and so works however many pieces
    // the data comes in. The last argument is the length of a row in bytes, 2 pixels of 4.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        },
        &out, 2, 2, 4, pixels, 2 * 4);
    return out;
}

// The tolerance is smaller than one step of an 8-bit channel, 1 / 255 or about 0.004, so a channel
// that is off by a single step still fails.
void ExpectColor(Color actual, Color expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-3f);
    EXPECT_NEAR(actual.g, expected.g, 1e-3f);
    EXPECT_NEAR(actual.b, expected.b, 1e-3f);
    EXPECT_NEAR(actual.a, expected.a, 1e-3f);
}

/// A field of the component registered as `typeName` on `go`, read through the registry (the
/// physics headers cannot share a translation unit with the render ones: both define a Bounds).
template <class V> V ReadField(const GameObject* go, std::string_view typeName, std::string_view fieldName) {
    // Returned as it is when the component or field is missing. The failure is recorded
    // separately, so the caller's own check may fail as well.
    V out{};
    for (const auto& c : go->components()) {
        const ComponentType* type = ComponentRegistry::Instance().FindFor(*c);
        if (!type || type->name != typeName) continue;
        const FieldInfo* field = type->FindField(fieldName);
        EXPECT_NE(field, nullptr) << typeName << "." << fieldName;
        // The field hands out a pointer to its value without a type, and the cast is not checked.
        // V must therefore be exactly the field's type, such as bool for "isTrigger".
        if (field) field->read(*c, [&](const void* v) { out = *static_cast<const V*>(v); });
        return out;
    }
    ADD_FAILURE() << go->name() << " has no " << typeName;
    return out;
}

/// Collects logged errors while it lives.
class ErrorLog {
public:
    // `lines` is declared before `id_`, so it already exists when the listener is added. The
    // listener captures `this`, so the log has to stay where it was built.
    ErrorLog()
        : id_(Debug::AddListener([this](bool isError, std::string_view m) {
              if (isError) lines.emplace_back(m);
          })) {}
    // The destructor's body runs before the members are destroyed, so no message can reach `lines`
    // after it is gone.
    ~ErrorLog() { Debug::RemoveListener(id_); }
    std::vector<std::string> lines;

private:
    int id_;
};

// The asset paths must match the files that SetUp writes. An animator state reads as name, length
// and an optional loop flag: "Jump:0.5:0" lasts 0.5 s and does not loop, while "Idle:1.5" has no
// flag and loops.
const char* kStage = R"({"objects": [{
  "name": "Stage",
  "children": [
    {"name": "Block", "components": [
      {"type": "MeshFilter", "fields": {"mesh": "Cylinder"}},
      {"type": "MeshRenderer", "fields": {"color": "#FF8000", "texture": {"asset": "Textures/Dots"}, "sortingOrder": 3}},
      {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 1, 1]}},
      {"type": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false}}]},
    {"name": "Ball", "components": [{"type": "SphereCollider", "fields": {"radius": 0.25}}]},
    {"name": "Eye", "components": [
      {"type": "Camera", "fields": {"backgroundColor": "#102030", "fieldOfView": 45, "nearClipPlane": 0.5,
                                    "farClipPlane": 200, "depth": -1, "orthographic": true, "orthographicSize": 7}},
      {"type": "AudioListener"}]},
    {"name": "Sun", "components": [{"type": "Light", "fields": {"type": "Point", "color": [1, 0.5, 0.25], "intensity": 1.5}}]},
    {"name": "Sparks", "components": [{"type": "ParticleSystem", "fields": {
      "duration": 2, "loop": false, "startLifetime": 0.75, "startSpeed": 3, "startSize": 0.2, "startColor": "#00FF00",
      "playOnAwake": false, "rateOverTime": 0, "burstCount": 12}}]},
    {"name": "Music", "components": [{"type": "AudioSource", "fields": {
      "clip": {"asset": "Sounds/Beep"}, "loop": true, "volume": 0.4, "mute": true, "playOnAwake": false}}]},
    {"name": "Dancer", "components": [
      {"type": "Animator", "fields": {"speed": 2, "states": ["Idle:1.5", "Jump:0.5:0", "Spin:2:1"]}},
      {"type": "SkeletonAnimation", "fields": {"animations": ["walk:1.25", "fly:3"], "initialAnimation": "fly",
                                               "initialLoop": true, "timeScale": 0.5}}]},
    {"name": "Screen", "components": [{"type": "VideoPlayer", "fields": {"clipLength": 12.5, "isLooping": true, "playOnAwake": false}}]}
  ]
}]})";

class EngineComponentsTest : public SceneFixture {
protected:
    // Nothing is loaded here, only written. The template and the assets it names are read when a
    // test calls Stage(), so a test can still write further files first.
    void SetUp() override {
        SceneFixture::SetUp();
        Write("Sounds/Beep.wav", Wav(4000, 8000));
        Write("Textures/Dots.png", Png());
        Write("Prefabs/Stage.template.json", kStage);
    }

    // Reports a failed load with its error but cannot stop the test from here, so the callers
    // assert the pointer again before using it.
    GameObject* Stage() {
        std::string error;
        GameObject* stage = Resources::Load<GameObject>("Prefabs/Stage", &error);
        EXPECT_NE(stage, nullptr) << error;
        return stage;
    }
    // Null means either that the child is missing or that it lacks the component. Callers check
    // before they dereference.
    template <class T> static T* Part(GameObject* root, const std::string& child) {
        Transform* t = root->transform()->Find(child);
        return t ? t->gameObject()->GetComponent<T>() : nullptr;
    }
};

TEST_F(EngineComponentsTest, EveryEngineComponentIsRegistered) {
    // These are the names a scene file gives as "type". A component missing from the registry
    // could not be built from a file at all.
    for (const char* name :
         {"BoxCollider", "SphereCollider", "Rigidbody", "MeshFilter", "MeshRenderer", "Camera", "Light",
          "ParticleSystem", "AudioSource", "AudioListener", "Animator", "SkeletonAnimation", "VideoPlayer"})
        EXPECT_NE(ComponentRegistry::Instance().Find(name), nullptr) << name;
}

TEST_F(EngineComponentsTest, TemplateFieldsArriveOnEveryComponent) {
    GameObject* stage = Stage();
    ASSERT_NE(stage, nullptr);

    auto* filter = Part<MeshFilter>(stage, "Block");
    ASSERT_NE(filter, nullptr);
    // The mesh is given by name and resolves to the shared primitive, so the pointers are equal.
    EXPECT_EQ(filter->sharedMesh(), Mesh::GetPrimitive(PrimitiveType::Cylinder));
    auto* renderer = Part<MeshRenderer>(stage, "Block");
    ASSERT_NE(renderer, nullptr);
    // The colour and the texture in the file end up in a material that the renderer makes for
    // them, which is why they are checked through sharedMaterial().
    ASSERT_NE(renderer->sharedMaterial(), nullptr);
    // "#FF8000" has 0x80 = 128 for green, so the expected value is 128 / 255, about 0.502. Alpha
    // is not given and becomes 1.
    ExpectColor(renderer->sharedMaterial()->color(), Color(1, 128 / 255.0f, 0, 1));
    ASSERT_NE(renderer->sharedMaterial()->mainTexture(), nullptr);
    EXPECT_EQ(renderer->sharedMaterial()->mainTexture()->width(), 2);
    // The renderer refers to the asset itself, so loading the same path must give the same
    // pointer.
    EXPECT_EQ(renderer->textureAsset().get(), Resources::Load<Texture2D>("Textures/Dots").get());
    EXPECT_EQ(renderer->sortingOrder(), 3);
    const GameObject* block = stage->transform()->Find("Block")->gameObject();
    // The physics components are read by name through the registry, since their headers cannot be
    // included next to the render ones.
    EXPECT_TRUE(ReadField<bool>(block, "BoxCollider", "isTrigger"));
    EXPECT_FLOAT_EQ(ReadField<Vector3>(block, "BoxCollider", "size").x, 2);
    EXPECT_TRUE(ReadField<bool>(block, "Rigidbody", "isKinematic"));
    EXPECT_FALSE(ReadField<bool>(block, "Rigidbody", "useGravity"));
    EXPECT_FLOAT_EQ(ReadField<float>(stage->transform()->Find("Ball")->gameObject(), "SphereCollider", "radius"),
                    0.25f);

    auto* camera = Part<Camera>(stage, "Eye");
    ASSERT_NE(camera, nullptr);
    ExpectColor(camera->backgroundColor(), Color(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1));
    EXPECT_FLOAT_EQ(camera->fieldOfView(), 45);
    EXPECT_FLOAT_EQ(camera->nearClipPlane(), 0.5f);
    EXPECT_FLOAT_EQ(camera->farClipPlane(), 200);
    EXPECT_FLOAT_EQ(camera->depth(), -1);
    EXPECT_TRUE(camera->orthographic());
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 7);
    EXPECT_NE(Part<AudioListener>(stage, "Eye"), nullptr);

    auto* light = Part<Light>(stage, "Sun");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type(), LightType::Point);
    // A colour may also be a list of numbers. With three of them, alpha is 1 again.
    ExpectColor(light->color(), Color(1, 0.5f, 0.25f, 1));
    EXPECT_FLOAT_EQ(light->intensity(), 1.5f);

    auto* sparks = Part<ParticleSystem>(stage, "Sparks");
    ASSERT_NE(sparks, nullptr);
    EXPECT_FLOAT_EQ(sparks->main.duration, 2);
    EXPECT_FALSE(sparks->main.loop);
    EXPECT_FLOAT_EQ(sparks->main.startLifetime, 0.75f);
    EXPECT_FLOAT_EQ(sparks->main.startSpeed, 3);
    EXPECT_FLOAT_EQ(sparks->main.startSize, 0.2f);
    ExpectColor(sparks->main.startColor, Color(0, 1, 0, 1));
    EXPECT_FALSE(sparks->main.playOnAwake);
    EXPECT_FLOAT_EQ(sparks->emission.rateOverTime, 0);
    // The file has a single number, "burstCount". It becomes one burst of 12 particles at time 0.
    ASSERT_EQ(sparks->emission.bursts.size(), 1u);
    EXPECT_EQ(sparks->emission.bursts[0].count, 12);
    EXPECT_FLOAT_EQ(sparks->emission.bursts[0].time, 0);

    auto* music = Part<AudioSource>(stage, "Music");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->clip(), nullptr);
    // 4,000 samples at 8,000 Hz give 0.5 s, so the length comes from the WAV header and not from
    // the scene file.
    EXPECT_NEAR(music->clip()->length(), 0.5f, 1e-4f);
    EXPECT_EQ(music->clip()->name(), "Beep");
    EXPECT_EQ(music->clipAsset().get(), Resources::Load<AudioClip>("Sounds/Beep").get());
    EXPECT_TRUE(music->loop());
    EXPECT_FLOAT_EQ(music->volume(), 0.4f);
    EXPECT_TRUE(music->mute());
    EXPECT_FALSE(music->playOnAwake());

    auto* animator = Part<Animator>(stage, "Dancer");
    ASSERT_NE(animator, nullptr);
    EXPECT_FLOAT_EQ(animator->speed(), 2);
    ASSERT_NE(animator->runtimeAnimatorController(), nullptr);
    const auto& layers = animator->runtimeAnimatorController()->layers;
    // The list of state strings builds a whole controller with a single layer, in which the states
    // keep the order of the file.
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_EQ(layers[0].states.size(), 3u);
    const struct {
        const char* name;
        float length;
        bool loop;
    } states[] = {{"Idle", 1.5f, true}, {"Jump", 0.5f, false}, {"Spin", 2, true}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layers[0].states[i].name, states[i].name);
        EXPECT_FLOAT_EQ(layers[0].states[i].length, states[i].length);
        EXPECT_EQ(layers[0].states[i].loop, states[i].loop) << states[i].name;
    }
    // The first state listed is the current one, and already so on a template, which has not run a
    // frame.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Idle");

    auto* skeleton = Part<SkeletonAnimation>(stage, "Dancer");
    ASSERT_NE(skeleton, nullptr);
    ASSERT_NE(skeleton->FindAnimation("walk"), nullptr);
    EXPECT_FLOAT_EQ(skeleton->FindAnimation("walk")->duration, 1.25f);
    ASSERT_NE(skeleton->FindAnimation("fly"), nullptr);
    EXPECT_FLOAT_EQ(skeleton->FindAnimation("fly")->duration, 3);
    EXPECT_EQ(skeleton->initialAnimation, "fly");
    EXPECT_TRUE(skeleton->initialLoop);
    EXPECT_FLOAT_EQ(skeleton->timeScale, 0.5f);

    auto* video = Part<VideoPlayer>(stage, "Screen");
    ASSERT_NE(video, nullptr);
    ASSERT_NE(video->clip(), nullptr);
    // "clipLength" makes a clip of that length, with no video file behind it. 12.5 has an exact
    // binary form, so exact comparison is fair.
    EXPECT_DOUBLE_EQ(video->length(), 12.5);
    EXPECT_TRUE(video->isLooping());
    EXPECT_FALSE(video->playOnAwake());
}

TEST_F(EngineComponentsTest, TemplateWritesBackAsItReads) {
    GameObject* stage = Stage();
    ASSERT_NE(stage, nullptr);
    std::string first;
    ASSERT_TRUE(SceneFile::Save({stage}, &first).success);
    // Saved under another name, because loading "Prefabs/Stage" again would return the template
    // already in the store and not read the new text.
    Write("Prefabs/Again.template.json", first);
    GameObject* again = Resources::Load<GameObject>("Prefabs/Again");
    ASSERT_NE(again, nullptr);
    std::string second;
    ASSERT_TRUE(SceneFile::Save({again}, &second).success);
    // The two written texts are compared with each other and not with kStage, whose layout is
    // handwritten and need not match the writer's.
    EXPECT_EQ(first, second);
    // Equality alone would not notice a field lost in both rounds, so some values are looked up in
    // the text. They include values that the components turn into other objects, such as the mesh,
    // the states and the burst.
    for (const char* written : {"\"mesh\": \"Cylinder\"", "\"asset\": \"Textures/Dots\"", "\"asset\": \"Sounds/Beep\"",
                                "\"type\": \"Point\"", "\"Jump:0.5:0\"", "\"walk:1.25\"", "\"burstCount\": 12"})
        EXPECT_NE(first.find(written), std::string::npos) << written << " in\n" << first;
}

TEST_F(EngineComponentsTest, CopiesOfATemplateShareTheMaterialItsColourMade) {
    GameObject* stage = Stage();
    ASSERT_NE(stage, nullptr);
    GameObject* a = Instantiate(stage, nullptr);
    GameObject* b = Instantiate(stage, nullptr);
    auto* ra = Part<MeshRenderer>(a, "Block");
    auto* rb = Part<MeshRenderer>(b, "Block");
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(rb, nullptr);
    const auto shared = Part<MeshRenderer>(stage, "Block")->sharedMaterial();
    // Instantiating copies the renderer but not the material it points at, so the template and
    // both copies draw with one material.
    EXPECT_EQ(ra->sharedMaterial(), shared);
    EXPECT_EQ(rb->sharedMaterial(), shared);
    EXPECT_NE(shared, RenderSystem::Instance().defaultMaterial());
    EXPECT_EQ(shared->name(), "Block");

    // Changed through one copy and read through the other. With a material per copy, the second
    // would have kept its orange.
    ra->sharedMaterial()->set_color(Color::red());
    ExpectColor(rb->color(), Color::red());

    // The default material itself is never recoloured: a renderer on it gets one of its own.
    GameObject* go = GameObject::Create("Tile");
    auto* r = go->AddComponent<MeshRenderer>();
    // Set explicitly so that the colour change below has to switch the renderer to another
    // material. Writing into the default one would recolour whatever else uses it.
    r->set_sharedMaterial(RenderSystem::Instance().defaultMaterial());
    r->set_color(Color::blue());
    ExpectColor(RenderSystem::Instance().defaultMaterial()->color(), Color::white());
    ExpectColor(r->sharedMaterial()->color(), Color::blue());
    // A material made for a colour takes the name of its GameObject, as "Block" did above.
    EXPECT_EQ(r->sharedMaterial()->name(), "Tile");
}

TEST_F(EngineComponentsTest, ClipsAndTexturesOutliveTheirAssets) {
    GameObject* stage = Stage();
    ASSERT_NE(stage, nullptr);
    GameObject* copy = Instantiate(stage, nullptr);
    auto* source = Part<AudioSource>(copy, "Music");
    auto* renderer = Part<MeshRenderer>(copy, "Block");
    // Every source naming the asset plays the same clip.
    EXPECT_EQ(source->clip(), Part<AudioSource>(stage, "Music")->clip());
    // These shares belong to the test and keep both objects alive by themselves. The checks after
    // the unload are therefore about what the components still point at.
    const std::shared_ptr<AudioClip> clip = source->clip();
    const std::shared_ptr<Texture2D> texture = renderer->sharedMaterial()->mainTexture();

    Resources::SetRoot(dir_.file("elsewhere"));  // unloads every asset of the old folder
    // clipAsset() and textureAsset() refer to the asset and read null once it is unloaded, while
    // clip() and the material keep the object they were using.
    EXPECT_EQ(source->clipAsset(), nullptr);
    EXPECT_EQ(renderer->textureAsset(), nullptr);
    ASSERT_EQ(source->clip(), clip);
    EXPECT_NEAR(clip->length(), 0.5f, 1e-4f);
    EXPECT_EQ(renderer->sharedMaterial()->mainTexture(), texture);
    EXPECT_EQ(texture->width(), 2);

    // A clip made in code comes from no asset, so clipAsset() has nothing to name.
    source->set_clip(AudioClip::Create("Other", 100, 1, 100));
    EXPECT_EQ(source->clipAsset(), nullptr);
}

TEST_F(EngineComponentsTest, MalformedValuesAreLoggedAndLeftOut) {
    // The bad states are, in order: no length, a length that is not a number, no name, a loop flag
    // other than 0 or 1, and a negative length. A valid entry ends each list, to show that reading
    // goes on past the bad ones.
    Write("Prefabs/Bad.template.json", R"({"objects": [{"name": "Bad", "components": [
      {"type": "MeshFilter", "fields": {"mesh": "Cone"}},
      {"type": "Light", "fields": {"type": "Sun"}},
      {"type": "Animator", "fields": {"states": ["Run", "Run:fast", ":1", "Run:1:2", "Run:-1", "Walk:1"]}},
      {"type": "SkeletonAnimation", "fields": {"animations": ["walk", "walk:1s", "fly:2"]}}]}]})");
    // Has to exist before the load, because the messages are logged while the template is being
    // read.
    ErrorLog log;
    GameObject* bad = Resources::Load<GameObject>("Prefabs/Bad");
    // Bad field values do not fail the load, so the template is still returned with those values
    // left out. The mesh stays null and the light keeps its directional type.
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->GetComponent<MeshFilter>()->sharedMesh(), nullptr);
    EXPECT_EQ(bad->GetComponent<Light>()->type(), LightType::Directional);
    const auto& states = bad->GetComponent<Animator>()->runtimeAnimatorController()->layers[0].states;
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].name, "Walk");
    ASSERT_EQ(bad->GetComponent<SkeletonAnimation>()->skeletonData()->animations.size(), 1u);
    EXPECT_EQ(bad->GetComponent<SkeletonAnimation>()->skeletonData()->animations[0].name, "fly");
    // One message per bad value: the mesh and the light type, then five states, then two
    // animations, 9 in all. Adding a bad entry above means raising this count.
    EXPECT_EQ(log.lines.size(), 2u + 5u + 2u);
}

TEST_F(EngineComponentsTest, AudioClipsAndTexturesLoadFromTheFolderAndFromBundles) {
    // The writer below is given the "bundle" folder as its source, so this file's path inside the
    // bundle is "Sounds/Beep", the same as that of the folder's asset.
    Write("bundle/Sounds/Beep.wav", Wav(4000, 8000));
    Write("bundle/Textures/Dots.png", Png());
    const std::string bundlePath = dir_.file("sounds.bundle");
    ASSERT_TRUE(AssetBundleWriter::Write("sounds", dir_.file("bundle"), bundlePath).success);
    std::string error;
    AssetBundle* bundle = AssetBundle::LoadFromFile(bundlePath, &error);
    ASSERT_NE(bundle, nullptr) << error;

    std::shared_ptr<AudioClip> fromFolder = Resources::Load<AudioClip>("Sounds/Beep", &error);
    ASSERT_NE(fromFolder, nullptr) << error;
    std::shared_ptr<AudioClip> fromBundle = bundle->LoadAsset<AudioClip>("Sounds/Beep", &error);
    ASSERT_NE(fromBundle, nullptr) << error;
    // The folder's clip streams from its file; the bundle's keeps its bytes.
    EXPECT_EQ(fromFolder->sourcePath(), Path("Sounds/Beep.wav"));
    // The two origins are mirror images: a path and no bytes for the folder, bytes and no path for
    // the bundle. Name, length and frequency must not differ between them.
    EXPECT_EQ(fromFolder->data(), nullptr);
    EXPECT_TRUE(fromBundle->sourcePath().empty());
    ASSERT_NE(fromBundle->data(), nullptr);
    for (AudioClip* clip : {fromFolder.get(), fromBundle.get()}) {
        EXPECT_EQ(clip->name(), "Beep");
        EXPECT_NEAR(clip->length(), 0.5f, 1e-4f);
        EXPECT_EQ(clip->frequency(), 8000);
    }

    for (const std::shared_ptr<Texture2D>& texture :
         {Resources::Load<Texture2D>("Textures/Dots", &error), bundle->LoadAsset<Texture2D>("Textures/Dots", &error)}) {
        ASSERT_NE(texture, nullptr) << error;
        EXPECT_EQ(texture->name(), "Dots");
        // The size is asserted first, so that the pixel coordinates below are known to be within
        // the picture.
        ASSERT_EQ(texture->width(), 2);
        ASSERT_EQ(texture->height(), 2);
        // Rows bottom-up: the file's second row is row 0.
        ExpectColor(texture->GetPixel(0, 0), Color::blue());
        ExpectColor(texture->GetPixel(1, 0), Color::white());
        ExpectColor(texture->GetPixel(0, 1), Color::red());
        ExpectColor(texture->GetPixel(1, 1), Color::green());
    }

    // The file exists and its extension selects the texture kind, but it cannot be decoded. The
    // load returns null and sets an error.
    Write("Textures/Broken.png", "not a picture");
    EXPECT_EQ(Resources::Load<Texture2D>("Textures/Broken", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Assets are shared, not copied: a source or a material holds the asset itself, and whoever holds it
// keeps it (memory and data) after its bundle is unloaded, however it was unloaded.
TEST_F(EngineComponentsTest, HoldersShareABundlesAssetsAndKeepThemAfterTheBundleIsUnloaded) {
    Write("bundle/Sounds/Beep.wav", Wav(4000, 8000));  // 0.5 s
    Write("bundle/Textures/Dots.png", Png());
    const std::string bundlePath = dir_.file("sounds.bundle");
    ASSERT_TRUE(AssetBundleWriter::Write("sounds", dir_.file("bundle"), bundlePath).success);
    // Both rounds load the bundle from the same path, so the second also depends on the first
    // having really given the bundle up.
    for (bool unloadAll : {false, true}) {
        SCOPED_TRACE(unloadAll ? "Unload(true)" : "Unload(false)");
        std::string error;
        AssetBundle* bundle = AssetBundle::LoadFromFile(bundlePath, &error);
        ASSERT_NE(bundle, nullptr) << error;
        // Declared outside the inner block so that they can be checked after its shared pointers
        // are gone. Being weak, they keep nothing alive.
        std::weak_ptr<AudioClip> clipWatch;
        std::weak_ptr<Texture2D> textureWatch;
        {
            std::shared_ptr<AudioClip> clip = bundle->LoadAsset<AudioClip>("Sounds/Beep", &error);
            ASSERT_NE(clip, nullptr) << error;
            clipWatch = clip;
            // A Ref does not hold a share. At this point the bundle is what keeps the texture, and
            // once the bundle is unloaded the renderer's material has to.
            Ref<Texture2D> textureRef(bundle->LoadAsset<Texture2D>("Textures/Dots", &error));
            ASSERT_TRUE(textureRef) << error;
            textureWatch = SharedFrom(textureRef);

            auto* source = GameObject::Create("Music")->AddComponent<AudioSource>();
            source->set_clip(clip);
            // Looping, so that the 0.5 s clip cannot simply run out while the frames below pass.
            source->set_loop(true);
            auto* renderer = GameObject::Create("Block")->AddComponent<MeshRenderer>();
            renderer->set_textureAsset(textureRef);
            EXPECT_EQ(source->clip().get(), clip.get()) << "the source plays the asset, not a copy";
            EXPECT_EQ(renderer->sharedMaterial()->mainTexture().get(), textureRef.get());
            EXPECT_EQ(SharedFrom(textureRef), bundle->LoadAsset<Texture2D>("Textures/Dots"));
            clip.reset();  // from here only the source (and the bundle until unloaded) hold it

            // Started before the unload, so that playback has to carry on across it.
            source->Play();
            Engine::Instance().Step(0.1f);
            bundle->Unload(unloadAll);
            EXPECT_EQ(static_cast<bool>(textureRef), !unloadAll) << "Unload(true) empties the Refs";
            Engine::Instance().Step(0.1f);  // the bundle itself is freed here
            EXPECT_EQ(Resources::UnloadUnusedAssets(), 0) << "held assets are in use";
            Engine::Instance().Step(0.1f);

            ASSERT_FALSE(clipWatch.expired());
            ASSERT_FALSE(textureWatch.expired());
            EXPECT_TRUE(source->isPlaying());
            // Three steps of 0.1 s have passed since Play, two of them after the unload. 0.3 s
            // lies within the first pass of the clip, so looping does not alter the position.
            EXPECT_NEAR(source->time(), 0.3f, 0.02f);
            EXPECT_NEAR(source->clip()->length(), 0.5f, 1e-4f);
            // The clip came from a bundle, so it plays from its own bytes. They must still be
            // there after the bundle is gone.
            ASSERT_NE(source->clip()->data(), nullptr);
            ExpectColor(renderer->sharedMaterial()->mainTexture()->GetPixel(0, 0), Color::blue());

            // The holders let go: the assets go (an Unload(false) one stays kept while a Ref points at it).
            Object::Destroy(source->gameObject());
            Object::Destroy(renderer->gameObject());
            // Destroy takes effect with a frame, so the components give up their shares here. The
            // Ref has to be cleared before the unload call as well, or the texture would still
            // count as used.
            Engine::Instance().Step(0.1f);
            textureRef.reset();
            Resources::UnloadUnusedAssets();
        }
        // Checked after the block, where none of the test's own shares is left. A share that
        // something else still held would show here as a leak.
        EXPECT_TRUE(clipWatch.expired());
        EXPECT_TRUE(textureWatch.expired());
    }
}

TEST_F(EngineComponentsTest, TheFirstLevelsMusicLoadsByPath) {
    const std::string resources = std::string(CADENZO_BUILD_DIR) + "/resources";
    // The music is built separately, so a missing file skips the test and does not fail it.
    if (!std::filesystem::exists(resources + "/Audios/Minuet.ogg"))
        GTEST_SKIP() << resources << "/Audios/Minuet.ogg is not built (build the cadenzo_resources target)";
    // Leaves the fixture's temporary folder for the built resources. The path in the last check
    // starts with this root.
    Resources::SetRoot(resources);
    std::string error;
    std::shared_ptr<AudioClip> clip = Resources::Load<AudioClip>("Audios/Minuet", &error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_NEAR(clip->length(), 74.6, 0.1);
    EXPECT_EQ(clip->sourcePath(), resources + "/Audios/Minuet.ogg");
}

}  // namespace
}  // namespace scene_test
