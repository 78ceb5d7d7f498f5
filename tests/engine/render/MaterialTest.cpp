// Shared and per-renderer materials follow the platform's rules: a shared material changes every
// renderer holding it; reading `material` gives one renderer its own copy, once.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Follows materials from a shared asset to a renderer's own copy, and checks what copies keep in
// common. A renderer starts out holding the shared pointer; reading `material` swaps in a private
// copy, which `sharedMaterial` then returns as well. Cloned renderers, copy-constructed materials,
// global shader keywords and the built-in primitives are checked for the same question: which
// state is shared and which is separate. Identity is compared by pointer, so equal values alone do
// not pass for sharing.
class MaterialTest : public testing_support::EngineTest {};

TEST_F(MaterialTest, SharedMaterialChangesEveryHolderAndInstanceIsCopiedOnFirstRead) {
    auto shared = std::make_shared<Material>("Standard", "Tail");
    auto* a = GameObject::Create("A")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("B")->AddComponent<MeshRenderer>();
    a->set_sharedMaterial(shared);
    b->set_sharedMaterial(shared);

    // Has to come before the first read of `material`: the colour reaches `b` through the common
    // object, and later shows that the copy took the changed value.
    a->sharedMaterial()->set_color(Color::red());
    EXPECT_EQ(b->sharedMaterial()->color(), Color::red());

    std::shared_ptr<Material> own = a->material();
    ASSERT_NE(own, shared);
    EXPECT_EQ(own->name(), "Tail (Instance)");
    EXPECT_EQ(own->color(), Color::red()) << "the copy starts from the shared values";
    EXPECT_EQ(a->material(), own) << "later reads return the same copy";
    EXPECT_EQ(a->sharedMaterial(), own) << "the copy is now the renderer's material";

    // Both directions are tested: a write to the copy must not reach the asset or `b`, and the
    // write to the asset below must not reach the copy.
    own->set_color(Color::blue());
    EXPECT_EQ(shared->color(), Color::red());
    EXPECT_EQ(b->sharedMaterial()->color(), Color::red());

    shared->set_color(Color::green());
    EXPECT_EQ(own->color(), Color::blue()) << "the copy no longer follows the asset";

    a->set_sharedMaterial(shared);
    // `own` still holds the old copy, so a new one cannot land at its address and compare equal by
    // chance.
    EXPECT_NE(a->material(), own) << "assigning a shared material drops the copy; the next read copies again";
    EXPECT_EQ(shared->color(), Color::green());
}

TEST_F(MaterialTest, InstantiatedRendererMakesItsOwnCopyOfAnOwnedMaterial) {
    auto shared = std::make_shared<Material>();
    GameObject* original = GameObject::Create("Original");
    auto* r = original->AddComponent<MeshRenderer>();
    r->set_sharedMaterial(shared);
    std::shared_ptr<Material> own = r->material();

    // Cloned after the original has made its copy, so the clone starts with `own` and not with the
    // asset. Its first read of `material` then makes a third material.
    auto* copy = Instantiate(original)->GetComponent<MeshRenderer>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->sharedMaterial(), own) << "the clone draws with what the original drew with";
    std::shared_ptr<Material> copyOwn = copy->material();
    EXPECT_NE(copyOwn, own);
    copyOwn->set_color(Color::black());
    // White is the colour a new material starts with; black would mean that the clone still wrote
    // to the original's copy.
    EXPECT_EQ(own->color(), Color::white());
}

TEST_F(MaterialTest, RendererWithoutMaterialHasNoInstance) {
    // With nothing to copy from, reading `material` yields null and does not make up a material.
    auto* r = GameObject::Create("R")->AddComponent<MeshRenderer>();
    EXPECT_EQ(r->material(), nullptr);
    EXPECT_EQ(r->sharedMaterial(), nullptr);
}

TEST_F(MaterialTest, PropertiesKeywordsAndCopies) {
    Material m("Custom/Fog");
    EXPECT_EQ(m.GetColor("_Color"), Color::white());
    EXPECT_TRUE(m.HasProperty("_MainTex"));
    EXPECT_EQ(m.GetColor("_Tint"), Color::clear()) << "an unknown colour reads as clear";
    m.SetColor("_Tint", Color::yellow());
    auto tex = Texture2D::FromSourcePath("/content/Skin/tail_cat.png");
    m.set_mainTexture(tex);
    m.EnableKeyword("FOG_ON");
    m.set_renderQueue(RenderQueue::Transparent);

    Material copy(m);
    // The copy is an object in its own right with a new id, although its values are equal.
    EXPECT_NE(copy.GetInstanceID(), m.GetInstanceID());
    EXPECT_EQ(copy.GetColor("_Tint"), Color::yellow());
    EXPECT_EQ(copy.mainTexture(), tex) << "textures are shared, not copied";
    EXPECT_TRUE(copy.IsKeywordEnabled("FOG_ON"));
    EXPECT_EQ(copy.renderQueue(), RenderQueue::Transparent);
    // The keyword sets are separate after copying: switching one off in the copy leaves it on in
    // the source.
    copy.DisableKeyword("FOG_ON");
    EXPECT_TRUE(m.IsKeywordEnabled("FOG_ON"));

    m.set_mainTexture(nullptr);
    EXPECT_EQ(m.mainTexture(), nullptr);
    // The name is the file name without folder or extension. Nothing here has asked for pixels, so
    // the picture is still not decoded.
    EXPECT_EQ(tex->name(), "tail_cat");
    EXPECT_FALSE(tex->isDecoded());
}

TEST_F(MaterialTest, GlobalShaderKeywordsAreSwitchedAndClearedByReset) {
    Shader::EnableKeyword("DEPTH_ON");
    // Switching off a keyword that was never on is allowed and leaves it off.
    Shader::DisableKeyword("DEPTH_OFF");
    EXPECT_TRUE(Shader::IsKeywordEnabled("DEPTH_ON"));
    EXPECT_FALSE(Shader::IsKeywordEnabled("DEPTH_OFF"));
    // Keyword names are case-sensitive.
    EXPECT_FALSE(Shader::IsKeywordEnabled("depth_on"));
    Shader::EnableKeyword("DEPTH_OFF");
    Shader::DisableKeyword("DEPTH_ON");
    EXPECT_EQ(Shader::enabledGlobalKeywords(), std::vector<std::string>{"DEPTH_OFF"});
    Engine::Instance().Reset();
    EXPECT_TRUE(Shader::enabledGlobalKeywords().empty());
}

TEST_F(MaterialTest, PrimitivesShareMeshAndDefaultMaterial) {
    GameObject* a = CreatePrimitive(PrimitiveType::Cube);
    GameObject* b = CreatePrimitive(PrimitiveType::Cube);
    EXPECT_EQ(a->name(), "Cube");
    auto* ra = a->GetComponent<MeshRenderer>();
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(a->GetComponent<MeshFilter>(), nullptr);
    EXPECT_EQ(a->GetComponent<MeshFilter>()->sharedMesh(), b->GetComponent<MeshFilter>()->sharedMesh());
    EXPECT_EQ(ra->sharedMaterial(), b->GetComponent<MeshRenderer>()->sharedMaterial());
    EXPECT_EQ(ra->sharedMaterial()->name(), "Default-Material");

    // Held by reference, so the second count below sees the list as it is after the deactivation.
    // A count of exactly 1 also rules out a double registration.
    const auto& list = RenderSystem::Instance().renderers();
    EXPECT_EQ(std::count(list.begin(), list.end(), ra), 1);
    a->SetActive(false);
    EXPECT_EQ(std::count(list.begin(), list.end(), ra), 0) << "inactive renderers are not drawn";

    // Reading `mesh` gives this filter its own copy, as `material` does for a renderer, so the
    // common cube stays as it was for other holders.
    auto mesh = b->GetComponent<MeshFilter>()->mesh();
    EXPECT_NE(mesh, Mesh::GetPrimitive(PrimitiveType::Cube));
    EXPECT_EQ(mesh->vertices.size(), Mesh::GetPrimitive(PrimitiveType::Cube)->vertices.size());
}

}  // namespace
