/*
 * Runs one house ad at a time on a panel that is reused from show to show. RefreshPanel rewinds
 * the clip and hides the parts. Update then reads the player's clock each frame and brings up the
 * buttons, the banner and the end picture. CloseBtn ends the show: it hands the result to the
 * stored completion, has OurAdsManager count the show where that applies, and hides the panel.
 * There is no timer besides the player's clock, so pausing the video also holds the countdown.
 */
#include "game/toolkit/ourads/AdsPanel.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/anim/VideoPlayer.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/toolkit/analytics/OurGameAnalysis.h"
#include "game/toolkit/ourads/OurAdsManager.h"
#include "game/toolkit/platform/PlatformTool.h"

namespace game {
namespace {

// Null is accepted here and in isActive, so a panel whose template leaves a part unset still runs.
void setActive(engine::GameObject* go, bool active) {
    if (go) go->SetActive(active);
}
bool isActive(const engine::GameObject* go) { return go && go->activeSelf(); }

// Depth-first search below `parent`, which is not itself compared. A child's whole subtree is
// searched before its next sibling, so with duplicate names the first in that order wins.
engine::Transform* find(engine::Transform* parent, const std::string& name) {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        engine::Transform* c = parent->GetChild(i);
        if (c->gameObject()->name() == name) return c;
        if (engine::Transform* deeper = find(c, name)) return deeper;
    }
    return nullptr;
}

}  // namespace

void AdsPanel::Awake() {
    engine::Object::DontDestroyOnLoad(gameObject());
    const std::pair<const char*, void (AdsPanel::*)()> buttons[] = {
        {"closeBtn", &AdsPanel::CloseBtn},       {"skipBtn", &AdsPanel::SkipBtn}, {"GiveUpBtn", &AdsPanel::GiveUpBtn},
        {"ContinueBtn", &AdsPanel::ContinueBtn}, {"LinkBtn", &AdsPanel::LinkApp},
    };
    // A button missing from the template is skipped. The init-capture copies the member pointer,
    // so the connected handler does not depend on the local table, which is gone after Awake.
    for (const auto& [name, handler] : buttons)
        if (engine::Transform* t = find(transform(), name))
            if (auto* button = t->GetComponent<engine::Button>())
                button->onClick.Connect(this, [this, h = handler] { (this->*h)(); });
    // The panel waits inactive; OurAdsManager::open activates it before each RefreshPanel.
    gameObject()->SetActive(false);
}

void AdsPanel::RefreshPanel(AdType type, std::function<void(bool)> callback) {
    adType = type;
    ShowVideoRewardFun = std::move(callback);
    pause = false;
    if (engine::VideoPlayer* v = video.get()) {
        v->set_time(0);
        v->Play();
    }
    // The parts may still be showing from the previous show. Update also uses the active state of
    // skipBtn and closeBtn to tell whether the 5-second step has been done, so both must start
    // hidden.
    for (engine::GameObject* part : {closeBtn.get(), skipBtn.get(), banner.get(), endPic.get(), tip.get()})
        setActive(part, false);
    if (engine::Image* clock = imageTime.get()) {
        clock->gameObject()->SetActive(true);
        // Undoes the transparent colour a rewarded video leaves on the clock picture after 5
        // seconds; without it the next show would start with an invisible clock.
        clock->set_color(engine::Color::white());
    }
}

// True from 0.1 s before the end, so a clock read once per frame need not hit the exact length: a
// 15 s clip is finished at 14.9. Without a player it is true at once.
bool AdsPanel::finished() const {
    const engine::VideoPlayer* v = video.get();
    return !v || v->time() >= v->length() - 0.1;
}

void AdsPanel::Update() {
    const bool back = engine::Application::platform() == engine::RuntimePlatform::Android &&
                      engine::Input::GetKeyDown(engine::KeyCode::Escape);
    // The key first dismisses the give-up tip, otherwise it presses the close button if that is
    // showing. Before then it does nothing, so it cannot shorten the 5-second wait or skip a
    // rewarded video.
    if (back || engine::Input::GetKeyDown(engine::KeyCode::B)) {
        if (pause) ContinueBtn();
        else if (isActive(closeBtn.get())) CloseBtn();
        // CloseBtn has just hidden the panel; going on would switch parts of an ended show back
        // on.
        if (!gameObject()->activeSelf()) return;
    }
    if (pause) return;
    const engine::VideoPlayer* v = video.get();
    const double time = v ? v->time() : 0.0;
    const double length = v ? v->length() : 0.0;
    if (adType == VIDEO) {
        if (finished()) {
            setActive(endPic.get(), true);
            setActive(closeBtn.get(), true);
            setActive(skipBtn.get(), false);
            if (engine::Image* clock = imageTime.get()) clock->gameObject()->SetActive(false);
            return;
        }
        // The hidden skip button makes this a one-time step: once it is active the block is not
        // entered again, so the banner slides in once per show.
        if (time >= 5.0 && !isActive(skipBtn.get())) {
            setActive(skipBtn.get(), true);
            setActive(banner.get(), true);
            // Only the colour's alpha goes to 0 and the clock's object stays active, because the
            // countdown text below is still written until the end of the clip.
            if (engine::Image* clock = imageTime.get()) clock->set_color(engine::Color(1, 1, 1, 0));
            slideBanner();
        }
        // A rewarded video counts down to the end of the clip: at 3.2 s of a 15 s clip the text is
        // "12s".
        if (engine::Text* text = textTime.get()) text->set_text(fmt::format("{:.0f}s", length - time));
    } else {
        if (finished()) {
            setActive(endPic.get(), true);
            return;
        }
        if (time >= 5.0 && !isActive(closeBtn.get())) {
            setActive(closeBtn.get(), true);
            setActive(banner.get(), true);
            if (engine::Image* clock = imageTime.get()) clock->gameObject()->SetActive(false);
            slideBanner();
        }
        // An interstitial counts down to the moment it can be closed, not to the clip's end: at
        // 3.2 s the text is "2s".
        if (engine::Text* text = textTime.get()) text->set_text(fmt::format("{:.0f}s", 5.0 - time));
    }
}

// Lifts the banner 400 units and lets it glide back in 0.3 s. The target is the position read
// here, so it must be called while the banner is at rest; a call in mid-slide would take a raised
// position as the new rest.
void AdsPanel::slideBanner() {
    engine::GameObject* b = banner.get();
    if (!b) return;
    engine::Transform* t = b->transform();
    const engine::Vector3 rest = t->localPosition();
    t->set_localPosition(rest + engine::Vector3(0, 400, 0));
    engine::DOLocalMove(t, rest, 0.3f);
}

void AdsPanel::CloseBtn() {
    const engine::VideoPlayer* v = video.get();
    // The margin is wider than the one in finished(), so a close button brought up by the end of
    // the clip finds it watched: for a 15 s clip, 14.8 against 14.9. Without a player nothing
    // counts as watched.
    const bool watched = v && v->time() >= v->length() - 0.2;
    // The completion is taken first: it may start another show on this panel.
    std::function<void(bool)> done = std::move(ShowVideoRewardFun);
    ShowVideoRewardFun = nullptr;
    OurAdsManager* manager = OurAdsManager::Instance();
    if (watched) {
        if (done) done(true);
        if (adType == VIDEO) manager->UpdateDailyWatchOurAdsCount();
        else manager->UpdateDailyInterstitialOurAdsCount();
    } else if (adType == INTER) {
        // An interstitial closed early is still a full show: it is counted and the completion
        // hears true.
        manager->UpdateDailyInterstitialOurAdsCount();
        if (done) done(true);
    } else if (done) {
        // A rewarded video given up early reports false and is not counted, so it does not use up
        // one of the day's shows.
        done(false);
    }
    gameObject()->SetActive(false);
}

// Skipping does not end the show yet. The clip is held and Update stands still while the tip asks;
// GiveUpBtn then closes without a reward, and ContinueBtn resumes from the same position, since
// only RefreshPanel rewinds.
void AdsPanel::SkipBtn() {
    pause = true;
    if (engine::VideoPlayer* v = video.get()) v->Pause();
    setActive(tip.get(), true);
    if (engine::Transform* image = tip ? find(tip->transform(), "Image") : nullptr) {
        // Starts at half size, so the OutBack ease swells it slightly past full size before it
        // settles.
        image->set_localScale(engine::Vector3(0.5f, 0.5f, 0.5f));
        engine::DOScale(image, 1.0f, 0.35f)->SetEase(engine::Ease::OutBack);
    }
}

void AdsPanel::ContinueBtn() {
    setActive(tip.get(), false);
    pause = false;
    if (engine::VideoPlayer* v = video.get()) v->Play();
}

void AdsPanel::GiveUpBtn() { CloseBtn(); }

// The click event is sent even when Application_link refuses the package id, since that only logs
// and returns. The ad keeps running meanwhile.
void AdsPanel::LinkApp() {
    AndroidTool::Application_link(pkgName, PlatformTool::kStorePackage);
    OurGameAnalysis::Event("click_ourvideo");
    engine::Debug::Log("LinkApp");
}

void AdFilm::LateUpdate() {
    const engine::VideoPlayer* v = video.get();
    auto* image = GetComponent<engine::Image>();
    if (!v || !image || frames.empty()) return;
    // The modulo loops the pictures when the clip outlasts them: at 2.6 s and 4 pictures a second,
    // floor(10.4) = 10, which with 8 pictures is index 2. The check for empty `frames` above also
    // keeps this from dividing by zero.
    const auto frame = static_cast<size_t>(std::floor(v->time() * framesPerSecond)) % frames.size();
    image->set_sprite(engine::SharedFrom(frames[frame]));
}

// `adType`, `pause` and the completion are not registered, because RefreshPanel sets them for each
// show.
CADENZO_COMPONENT(AdsPanel, "AdsPanel") {
    field("video", &AdsPanel::video);
    field("closeBtn", &AdsPanel::closeBtn);
    field("skipBtn", &AdsPanel::skipBtn);
    field("banner", &AdsPanel::banner);
    field("endPic", &AdsPanel::endPic);
    field("tip", &AdsPanel::tip);
    field("textTime", &AdsPanel::textTime);
    field("imageTime", &AdsPanel::imageTime);
    field("pkgName", &AdsPanel::pkgName);
}

CADENZO_COMPONENT(AdFilm, "AdFilm") {
    field("video", &AdFilm::video);
    field("frames", &AdFilm::frames);
    field("framesPerSecond", &AdFilm::framesPerSecond);
}

}  // namespace game
