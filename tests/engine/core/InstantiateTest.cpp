// Copies of live object trees: fields copied, references inside the tree remapped, hooks run.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Counts Awake calls of all Holders in the process, so tests set it to 0 right before the step
// they measure.
int gAwakes = 0;

// Has a field for each kind of copying under test: a plain value, a reference into the tree, one
// out of it, and a list of references.
class Holder : public MonoBehaviour {
public:
    float speed = 0;
    Ref<GameObject> inside;
    Ref<Transform> outside;
    std::vector<Ref<Holder>> peers;
    void Awake() override { ++gAwakes; }
};

class InstantiateTest : public testing_support::EngineTest {};

TEST_F(InstantiateTest, CopiesFieldsAndRemapsReferencesInsideTheTree) {
    GameObject* outsider = GameObject::Create("Outsider");
    GameObject* original = GameObject::Create("Panel");
    original->transform()->set_localPosition({1, 2, 3});
    GameObject* button = GameObject::Create("Button", original->transform());
    button->set_tag("UI");
    auto* h = original->AddComponent<Holder>();
    auto* hb = button->AddComponent<Holder>();
    h->speed = 7;
    h->inside = button;
    h->outside = outsider->transform();
    // The list points at a component on the child and back at its own holder, so remapping must
    // handle list elements and cycles.
    h->peers = {hb, h};
    // The two originals sit on active objects and have already run Awake inside AddComponent. From
    // here on the count covers the copies.
    gAwakes = 0;

    GameObject* parent = GameObject::Create("Canvas");
    GameObject* copy = Instantiate(original, parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(gAwakes, 2);
    EXPECT_EQ(copy->name(), "Panel");
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    // The local position is kept as it was, now relative to the new parent.
    EXPECT_EQ(copy->transform()->localPosition(), Vector3(1, 2, 3));

    auto* ch = copy->GetComponent<Holder>();
    ASSERT_NE(ch, nullptr);
    // Without this check a call that returned the original would pass several of the comparisons
    // below.
    ASSERT_NE(ch, h);
    Transform* copiedButton = copy->transform()->Find("Button");
    ASSERT_NE(copiedButton, nullptr);
    EXPECT_EQ(copiedButton->gameObject()->tag(), "UI");
    EXPECT_EQ(ch->speed, 7);
    EXPECT_EQ(ch->inside.get(), copiedButton->gameObject());  // inside: the copy
    EXPECT_EQ(ch->outside.get(), outsider->transform());      // outside: unchanged
    ASSERT_EQ(ch->peers.size(), 2u);
    EXPECT_EQ(ch->peers[0].get(), copiedButton->GetComponent<Holder>());
    EXPECT_EQ(ch->peers[1].get(), ch);
    // The original is untouched.
    EXPECT_EQ(h->inside.get(), button);
}

TEST_F(InstantiateTest, AnInactiveTemplateGivesAnInactiveCopyWithoutHooks) {
    GameObject* original = GameObject::Create("T");
    original->SetActive(false);
    original->AddComponent<Holder>();
    gAwakes = 0;
    GameObject* copy = Instantiate(original);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(gAwakes, 0);
    copy->SetActive(true);
    // One and not two: activating the copy wakes its own Holder, while the template stays
    // inactive.
    EXPECT_EQ(gAwakes, 1);
}

TEST_F(InstantiateTest, ComponentFormReturnsTheMatchingComponentOfTheCopy) {
    GameObject* original = GameObject::Create("T");
    auto* h = original->AddComponent<Holder>();
    // Passing a component copies the object it sits on and returns the counterpart on that copy.
    Holder* copy = Instantiate(h);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, h);
    EXPECT_NE(copy->gameObject(), original);
}

}  // namespace
