#include "game/toolkit/analytics/OurGameAnalysis.h"

#include "engine/core/Debug.h"

namespace game {
namespace {

struct State {
    bool initialized = false;
    bool isDebug = false;
    std::string appName;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void OurGameAnalysis::Init(const std::string& appName, bool isDebug) {
    engine::Debug::Log("OurGameAnalysis init.....");
    state().appName = appName;
    state().isDebug = isDebug;
    state().initialized = true;
}

bool OurGameAnalysis::IsInitialized() { return state().initialized; }

const std::string& OurGameAnalysis::AppName() { return state().appName; }

void OurGameAnalysis::Event(const std::string& eventName, const std::string& lable) {
    engine::Debug::Log("event " + eventName + " " + lable);
}

}  // namespace game
