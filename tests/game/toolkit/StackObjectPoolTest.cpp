// The object pools: hook order, last-in first-out reuse, and dictionaries emptied on the way back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/toolkit/pool/StackObjectPool.h"

using game::StackObjectPool;

namespace {

// The hooks take no arguments, so they record into a global. The test clears it before each step
// to compare only that step's calls.
std::vector<std::string> gCalls;

struct Hooked : game::IStackObjectInterface {
    void OnInit() override { gCalls.push_back("init"); }
    void OnPop() override { gCalls.push_back("pop"); }
    void OnPush() override { gCalls.push_back("push"); }
};

struct Plain {
    int value = 0;
};

// The pool is reached through static calls and keeps its objects between them. Hooked is used by
// this test alone, so the counts of 2 and 0 are exact.
TEST(StackObjectPoolTest, HooksRunInOrderAndTheNewestObjectComesBackFirst) {
    gCalls.clear();
    auto a = StackObjectPool<Hooked>::GetObject();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"init", "pop"}));
    auto b = StackObjectPool<Hooked>::GetObject();
    // Addresses are noted before the owners are moved into the pool; they identify the objects
    // when they come back.
    Hooked *rawA = a.get(), *rawB = b.get();

    gCalls.clear();
    StackObjectPool<Hooked>::PutObject(std::move(a));
    StackObjectPool<Hooked>::PutObject(std::move(b));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"push", "push"}));
    EXPECT_EQ(StackObjectPool<Hooked>::GetCount(), 2);

    gCalls.clear();
    auto first = StackObjectPool<Hooked>::GetObject();
    auto second = StackObjectPool<Hooked>::GetObject();
    // b went in last, so it comes out first.
    EXPECT_EQ(first.get(), rawB);
    EXPECT_EQ(second.get(), rawA);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"pop", "pop"}));  // reused objects are not made again
    EXPECT_EQ(StackObjectPool<Hooked>::GetCount(), 0);
}

TEST(StackObjectPoolTest, TypesWithoutHooksArePooledAsTheyAre) {
    auto p = StackObjectPool<Plain>::GetObject();
    p->value = 7;
    Plain* raw = p.get();
    StackObjectPool<Plain>::PutObject(std::move(p));
    auto again = StackObjectPool<Plain>::GetObject();
    EXPECT_EQ(again.get(), raw);
    EXPECT_EQ(again->value, 7);  // the pool does not reset plain objects
}

TEST(StackObjectPoolTest, DictionariesComeBackEmpty) {
    auto dict = StackObjectPool<>::GetSODict();
    (*dict)["level"] = 3;
    (*dict)["name"] = std::string("Minuet");
    auto* raw = dict.get();
    StackObjectPool<>::PutSODict(std::move(dict));
    auto again = StackObjectPool<>::GetSODict();
    // The same address shows that the filled dictionary itself was emptied and reused, not
    // replaced by a new one.
    EXPECT_EQ(again.get(), raw);
    EXPECT_TRUE(again->empty());
}

}  // namespace
