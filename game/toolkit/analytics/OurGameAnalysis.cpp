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

// --- the ad stack's events ---

void OurGameAnalysis::Event(const std::string& eventName) { engine::Debug::Log("event " + eventName); }

void OurGameAnalysis::Event(const std::string& eventName, const std::string& lable, const std::string& value) {
    engine::Debug::Log("event " + eventName + " " + lable + " " + value);
}

void OurGameAnalysis::AdOnpaidEvent(const std::string& currencyCode, int64_t value) {
    engine::Debug::Log("AdOnpaidEvent.........");
    engine::Debug::Log("ad paid " + std::to_string(value) + " " + currencyCode);
}

}  // namespace game
