/*
 * Reads a small language of game steps and plays it against the running game, step by step, by
 * injecting input, running frames and looking at the screen and the line. ParseScript checks the
 * verbs, word counts and numbers of the whole text before a step runs; Step relies on that and
 * takes words and parsed values without testing them again. RunScriptFile parses a file and hands
 * it to RunScriptFromStart, which loads the first scene and calls RunScript, which gives the
 * script to a Player. Steps that take game time go through Player::Frame, where due taps are sent
 * and a stop is noticed.
 */
#include "game/gameplay/ScriptPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/InputInjector.h"
#include "engine/ui/UiAutomation.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"
#include "game/toolkit/network/NetworkTool.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

// Seconds in a script are turned into frame counts with this length. A frame function passed in by
// the caller decides for itself how far a frame advances the game, so "wait 1" is then still 60
// frames, whatever time those take.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesPerSecond = 60;
// Limit in seconds for a wait-until that has no "within".
constexpr float kDefaultWithin = 60.0f;

// The widgets a player uses on the way to a run.
constexpr const char* kNoticeAccept = "NoticePanel/root/AcceptBtn";
constexpr const char* kGuideOk = "GuidePanel/root/okBtn";
constexpr const char* kSignClose = "SignPanel/root/CloseBtn";
constexpr const char* kHand = "MainPanel/HandNode";
constexpr const char* kStart = "MainPanel/MainNode/root/StartBtn";
constexpr const char* kNext = "MainPanel/MainNode/root/NextBtn";
constexpr const char* kLast = "MainPanel/MainNode/root/LastBtn";
constexpr const char* kLoad = "MainPanel/MainNode/root/loadBtn";
constexpr const char* kLoadIcon = "MainPanel/MainNode/root/loadBtn/loadIcon";
constexpr const char* kUnlockOffer = "MainPanel/UnlockNode";
constexpr const char* kToast = "TipsPanel/Text";
/// A panel takes a tap once its show animation has played (0.5 s); a player waits about as long.
constexpr int kSettleFrames = 36;
/// How long the way from the start-up screen to the home screen may take, and a download.
constexpr float kHomeWithin = 120.0f;
constexpr float kDownloadWithin = 300.0f;

/// Splits a line into words; a word in double quotes may hold spaces (no escapes).
bool splitWords(std::string_view line, std::vector<std::string>* words, std::string* problem) {
    // On failure, the words found before the open quote stay in *words, so the caller must look at
    // the result first.
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A # begins a comment only where a word could begin: in "click a#b" it stays part of the
        // word.
        if (i >= line.size() || line[i] == '#') break;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                *problem = "a quote is not closed";
                return false;
            }
            // Two quotes with nothing between them give an empty word, which lets a step expect an
            // empty text.
            words->emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
            words->emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

// The whole word must be a finite number. An empty word leaves end at the start, "1.5s" leaves it
// on the "s", and "inf" and "nan", which strtod accepts, are caught by isfinite.
std::optional<double> number(const std::string& word) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

/// "2026-01-01T15:59:59Z" as milliseconds since the epoch.
std::optional<int64_t> utcMillis(const std::string& word) {
    std::tm tm{};
    int y, mo, d, h, mi, s;
    char z = 0;
    if (std::sscanf(word.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 || z != 'Z')
        return std::nullopt;
    // tm counts years from 1900 and months from 0, so 2026-01 becomes 126 and 0.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC, where mktime would apply the machine's time zone.
    // 2026-01-01T15:59:59Z gives 1767283199, returned as 1767283199000.
    const time_t t = timegm(&tm);
    if (t == static_cast<time_t>(-1)) return std::nullopt;
    return static_cast<int64_t>(t) * 1000;
}

/// A panel by its UIType name ("REVIVEPANEL") or its template name ("RevivePanel").
std::optional<UIManager::UIType> panelOf(const std::string& word) {
    static const std::map<std::string, UIManager::UIType> kTypes = {
        {"LoadingPanel", UIManager::LoadingPanel},   {"MAINPANEL", UIManager::MAINPANEL},
        {"TIPSPANEL", UIManager::TIPSPANEL},         {"REVIVEPANEL", UIManager::REVIVEPANEL},
        {"WAITPANEL", UIManager::WAITPANEL},         {"SKINPANEL", UIManager::SKINPANEL},
        {"DIALPANEL", UIManager::DIALPANEL},         {"SUCCEDPANEL", UIManager::SUCCEDPANEL},
        {"POWERPANEL", UIManager::POWERPANEL},       {"DIAMONDPANEL", UIManager::DIAMONDPANEL},
        {"NORICEPANEL", UIManager::NORICEPANEL},     {"SIGNPANEL", UIManager::SIGNPANEL},
        {"USERDATAPANEL", UIManager::USERDATAPANEL}, {"ACHIECEPANEL", UIManager::ACHIECEPANEL},
        {"RATEPANEL", UIManager::RATEPANEL},         {"SETPANEL", UIManager::SETPANEL},
        {"EXITPANEL", UIManager::EXITPANEL},         {"GUIDEPANEL", UIManager::GUIDEPANEL},
        {"CHECKNETPANEL", UIManager::CHECKNETPANEL},
    };
    if (auto it = kTypes.find(word); it != kTypes.end()) return it->second;
    // The index of a template name is cast straight to a UIType, so UInames has to stay in the
    // order of the enum's values.
    const auto& names = UIManager::Instance()->UInames;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == word) return static_cast<UIManager::UIType>(i);
    return std::nullopt;
}

// A word that names a panel is answered by UIManager; another word, such as a path like
// "MainPanel/HandNode", is looked up as a widget.
bool isActiveOne(const std::string& target) {
    if (auto panel = panelOf(target)) return UIManager::Instance()->IsActive(*panel);
    return engine::UiAutomation::IsActive(target);
}

/// Any of the '|'-separated alternatives is active.
bool isActive(const std::string& target) {
    size_t begin = 0;
    while (true) {
        const size_t bar = target.find('|', begin);
        // For "A|B" the first pass finds the bar at 1 and tests "A"; the second starts at 2, finds
        // no bar and tests the rest, "B". A target without a bar is tested whole.
        if (isActiveOne(target.substr(begin, bar == std::string::npos ? std::string::npos : bar - begin))) return true;
        if (bar == std::string::npos) return false;
        begin = bar + 1;
    }
}

/// The level's place in the play order, -1 when the game has no such level.
int orderOf(const std::string& name) {
    const auto& order = GameConfig::LevelNamesOrder;
    const auto it = std::find(order.begin(), order.end(), name);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

std::string levelList() {
    std::string list;
    for (const std::string& name : GameConfig::LevelNamesOrder) list += (list.empty() ? "" : ", ") + name;
    return list;
}

/// The toast's text when one shows, else "".
std::string toastText() {
    std::string text;
    if (engine::UiAutomation::IsActive(kToast)) engine::UiAutomation::ReadText(kToast, &text);
    return text;
}

// Gives 0 while there is no music source or no clip, so callers must test the length before
// dividing by it.
float musicLength() {
    const engine::AudioSource* music = AudioManager::Instance()->BGM.get();
    return music && music->clip() ? music->clip()->length() : 0.0f;
}

// Rounds down, but forgives float error: a product of 28.99995 becomes 29.00005 with the small
// addition and counts as 29, while 28.9 stays 28. Negative fractions count as 0; there is no upper
// limit.
int percentOf(float fraction) { return static_cast<int>(std::floor(std::max(0.0f, fraction) * 100.0f + 1e-4f)); }

// The fewest and the most words allowed after a verb, both included.
struct Arity {
    size_t min, max;
};

// ParseScript refuses a verb that is not in this table, and Step must have a branch for each one
// that is, so a new verb needs both. The counts are only the outer bounds: wait-until runs from
// "ended" alone to "active X within 5", and ParseScript checks the forms between.
const std::map<std::string, Arity>& verbs() {
    static const std::map<std::string, Arity> kVerbs = {
        {"click", {1, 1}},  {"tap", {0, 0}},       {"back", {0, 0}},        {"wait", {1, 1}},   {"wait-until", {1, 4}},
        {"expect", {2, 3}}, {"set-clock", {1, 1}}, {"offline", {0, 0}},     {"online", {0, 0}}, {"auto", {1, 1}},
        {"taps", {1, 1}},   {"result", {0, 0}},    {"start-level", {0, 2}}, {"report", {1, 1}},
    };
    return kVerbs;
}

// Plays one parsed script. Its steps return false either for a failure, with the reason in *why,
// or because the run was stopped, with stopped_ set. The script and the output stream are held by
// reference and must outlive the player.
class Player {
public:
    Player(const Script& script, std::ostream& out, ScriptFrame frame)
        : script_(script), out_(out), frame_(std::move(frame)) {}

    // The first step that fails ends the script. Each step is echoed before it runs, so that its
    // progress lines and its failure appear beneath it.
    int Run() {
        for (const ScriptLine& line : script_.lines) {
            out_ << "> " << line.text << "\n";
            std::string why;
            const bool passed = Step(line, &why);
            // Tested before the result, because a stopped step also returns false, without a
            // reason, and would otherwise be printed as a failure.
            if (stopped_) return kScriptStopped;
            if (!passed) {
                out_ << script_.name << ":" << line.number << ": " << why << "\n";
                return kScriptFailed;
            }
        }
        return kScriptPassed;
    }

private:
    /// Runs one frame (scripted taps that are due go in first); false once the frame function has
    /// stopped the run.
    bool Frame() {
        if (stopped_) return false;
        // A tap goes in before the frame that should bring the run clock to its time: with the
        // clock at 0.99 a tap for 1.00 is due, as 0.99 + 0.0167 passes it. While the line is Idle,
        // taps wait. Several due at once are all sent before the same frame, and nextTap_ does not
        // go back when another run starts.
        if (LineController* line = GameManager::Instance()->lineController.get()) {
            while (nextTap_ < taps_.size() && line->lineStatus != LineController::Idle &&
                   line->timeCount + kFrame >= taps_[nextTap_]) {
                engine::InputInjector::TapKey(engine::KeyCode::Space);
                ++nextTap_;
            }
        }
        // A frame function replaces the engine step altogether and must advance the game itself;
        // its false ends the run for good.
        if (frame_) {
            if (!frame_()) {
                stopped_ = true;
                return false;
            }
        } else {
            engine::Engine::Instance().Step(kFrame);
        }
        Report();
        return true;
    }
    bool Frames(int n) {
        for (int i = 0; i < n; ++i)
            if (!Frame()) return false;
        return true;
    }

    /// A progress line each second of a run, while reporting is on.
    void Report() {
        if (!report_) return;
        GameManager* gm = GameManager::Instance();
        LineController* l = gm->lineController.get();
        // The count restarts whenever there is no line or it is Idle, so each run, or resumed run,
        // gets its first progress line after 60 frames of its own.
        if (!l || l->lineStatus == LineController::Idle) {
            runFrames_ = 0;
            return;
        }
        if (++runFrames_ % kFramesPerSecond != 0) return;
        const float length = musicLength();
        out_ << fmt::format("t={:.2f} percent={} diamonds={}+{} crowns={} checkpoints={}\n", l->timeCount,
                            length > 0.0f ? percentOf(l->timeCount / length) : 0, gm->diaCount, gm->tempDiaCount,
                            gm->crownCount, l->respawnCount);
    }

    // The condition is tested before the first frame, so one that already holds costs no game
    // time. A limit of 5 s gives 300 frames and 301 tests. When the run is stopped it returns
    // false and leaves *why alone.
    bool WaitUntil(const std::function<bool()>& done, float within, const std::string& what, std::string* why) {
        const int limit = static_cast<int>(std::ceil(within / kFrame));
        for (int i = 0; i <= limit; ++i) {
            if (done()) return true;
            if (!Frame()) return false;
        }
        *why = what + " did not happen within " + fmt::format("{:g}", within) + " s";
        return false;
    }

    /// Taps the widget once it holds still (up to a second): a panel that is still growing moves its
    /// buttons between the press and the release, and a tap that slides off a button is no click.
    bool Click(const std::string& path, std::string* why) {
        engine::Vector2 last{};
        bool seen = false;
        for (int i = 0; i < kFramesPerSecond; ++i) {
            engine::Vector2 at;
            if (!engine::UiAutomation::ScreenCenter(path, &at, why)) return false;
            // Two centres in successive frames less than half a unit apart count as holding still.
            // If the widget is still moving after 60 frames, the tap is made anyway.
            if (seen && (at - last).magnitude() < 0.5f) break;
            seen = true;
            last = at;
            if (!Frame()) return false;
        }
        if (!engine::UiAutomation::Click(path, why)) return false;
        // Gives the game two frames to act on the tap before the next step looks at the result.
        return Frames(2);
    }

    /// From wherever the game is (the start-up screen, the notice, the tutorial, the daily sign-in)
    /// to the home screen taking taps, as a player gets there: the notice accepted, the tutorial's
    /// pages turned, the sign-in closed without a claim.
    bool ToHomeScreen(std::string* why) {
        UIManager* ui = UIManager::Instance();
        // Frames for which the same screen has been showing. A change of screen or a successful
        // tap sets it back to 0, so a tap is never aimed at a panel that has only just appeared.
        int settled = 0;
        std::string showing;
        const int limit = static_cast<int>(std::ceil(kHomeWithin / kFrame));
        for (int i = 0; i <= limit; ++i) {
            // At most one of the four flags is true. The order gives the notice precedence over
            // the tutorial, that over the sign-in, and all three over the home screen, so a panel
            // lower in this order is left alone until the ones before it are gone.
            const bool notice = ui->IsActive(UIManager::NORICEPANEL);
            const bool guide = !notice && ui->IsActive(UIManager::GUIDEPANEL);
            const bool sign = !notice && !guide && ui->IsActive(UIManager::SIGNPANEL);
            // The main panel being active is not enough: the hand or the start button must also
            // take input.
            const bool home =
                !notice && !guide && !sign && ui->IsActive(UIManager::MAINPANEL) &&
                (engine::UiAutomation::IsInteractable(kHand) || engine::UiAutomation::IsInteractable(kStart));
            const std::string now = notice ? "notice" : guide ? "guide" : sign ? "sign-in" : home ? "home" : "";
            if (now != showing) {
                showing = now;
                settled = 0;
            }
            // After a tap the same panel must show for another 36 frames, 0.6 s, before it is
            // tapped again, which is how the tutorial's pages are turned one by one. A tap that
            // fails leaves the count as it is and is tried again in the next frame. While none of
            // the four shows, nothing is tapped.
            if (settled >= kSettleFrames) {
                if (home) return true;
                if (notice && engine::UiAutomation::Click(kNoticeAccept)) settled = 0;
                if (guide && engine::UiAutomation::Click(kGuideOk)) settled = 0;
                if (sign && engine::UiAutomation::Click(kSignClose)) settled = 0;
            }
            if (!Frame()) return false;
            ++settled;
        }
        *why = fmt::format("the home screen did not show within {:g} s", kHomeWithin);
        return false;
    }

    /// start-level [NAME] [opened]: to the tap-to-begin hand of the level, from wherever the game is.
    bool StartLevel(const std::vector<std::string>& a, std::string* why) {
        // "opened" counts only as the last word. Alone it names no level: the current level is
        // started and nothing is unlocked.
        const bool opened = !a.empty() && a.back() == "opened";
        const std::string named = a.empty() || a[0] == "opened" ? "" : a[0];
        GameManager* gm = GameManager::Instance();
        if (!named.empty() && opened) {
            // Development: the level is open for this session; nothing of it is stored.
            const int32_t order = orderOf(named);
            // The list is searched first, so repeating the step adds no duplicate.
            if (std::find(gm->UnlockLevels.begin(), gm->UnlockLevels.end(), order) == gm->UnlockLevels.end())
                gm->UnlockLevels.push_back(order);
        }
        if (!ToHomeScreen(why)) return false;
        // A named level has a valid index here, since ParseScript has already refused names that
        // are not in the play order.
        const int32_t target = named.empty() ? gm->curLevelID : orderOf(named);
        const std::string name = GameConfig::LevelNamesOrder[static_cast<size_t>(target)];
        // An active hand means that some level is already waiting for its first tap. If it is the
        // wanted one, only the hand has to become usable; otherwise the back key leads to the home
        // screen, where levels can be paged.
        if (engine::UiAutomation::IsActive(kHand)) {
            // The first install's tutorial starts the first level by itself.
            if (gm->curLevelID == target)
                return WaitUntil([] { return engine::UiAutomation::IsInteractable(kHand); }, 5.0f,
                                 "the start hand taking taps", why);
            engine::InputInjector::TapKey(engine::KeyCode::Escape);
            if (!WaitUntil([] { return engine::UiAutomation::IsInteractable(kStart); }, 5.0f,
                           "the home screen after the back key", why))
                return false;
        }
        // Each tap is expected to move one level, and curLevelID is read again each time: from 2
        // to 5 takes three taps on the next button. The bound of one tap per level ends the loop
        // when paging has no effect, and the check after it reports that.
        for (size_t n = 0; gm->curLevelID != target && n < GameConfig::LevelNamesOrder.size(); ++n)
            if (!Click(gm->curLevelID < target ? kNext : kLast, why)) return false;
        if (gm->curLevelID != target) {
            *why = "the home screen did not page to " + name;
            return false;
        }
        if (engine::UiAutomation::IsActive(kLoad)) {
            // The button's icon gives way to the percentage while the download runs, and comes back
            // when it fails.
            if (!Click(kLoad, why)) return false;
            // Click has already run two frames, so the icon has had time to give way before the
            // first test; an icon still showing from before the tap would end the wait at once.
            // The wait ends on success and failure alike, and the load button still being there
            // tells them apart.
            if (!WaitUntil(
                    [] {
                        return !engine::UiAutomation::IsActive(kLoad) || engine::UiAutomation::IsActive(kLoadIcon) ||
                               !toastText().empty();
                    },
                    kDownloadWithin, "the download of " + name, why))
                return false;
            if (engine::UiAutomation::IsActive(kLoad)) {
                const std::string toast = toastText();
                *why = "the level " + name + " could not be downloaded from " + GameConfig::scenelistURL() +
                       (toast.empty() ? " (see the log)" : ": \"" + toast + "\"");
                return false;
            }
        }
        if (!WaitUntil([] { return engine::UiAutomation::IsInteractable(kStart); }, 5.0f, "the start button", why) ||
            !Click(kStart, why))
            return false;
        // Asked before the hand, so that a locked level gets its own message and not the general
        // one about a run that did not begin.
        if (engine::UiAutomation::IsActive(kUnlockOffer)) {
            *why = "the level " + name + " is locked in this record (it offers an unlock)";
            return false;
        }
        if (!engine::UiAutomation::IsActive(kHand)) {
            const std::string toast = toastText();
            *why = "the start did not begin a run of " + name + (toast.empty() ? "" : ": \"" + toast + "\"");
            return false;
        }
        // The hand can be active while the wait panel is still up, so both conditions must hold
        // before the next step may tap.
        return WaitUntil(
            [] {
                return engine::UiAutomation::IsInteractable(kHand) &&
                       !UIManager::Instance()->IsActive(UIManager::WAITPANEL);
            },
            10.0f, "the start hand taking taps", why);
    }

    // Runs one step. The arguments are used without checks, so lines must come from ParseScript,
    // which has verified their number and form.
    bool Step(const ScriptLine& line, std::string* why) {
        const std::string& verb = line.verb;
        const auto& a = line.args;
        if (verb == "click") return Click(a[0], why);
        if (verb == "tap" || verb == "back") {
            engine::InputInjector::TapKey(verb == "tap" ? engine::KeyCode::Space : engine::KeyCode::Escape);
            return Frames(2);
        }
        // Rounds to the nearest frame: 0.5 s is 30 frames, and 0.001 s is none, which passes at
        // once.
        if (verb == "wait") return Frames(static_cast<int>(std::lround(*number(a[0]) / kFrame)));
        if (verb == "start-level") return StartLevel(a, why);
        if (verb == "report") {
            report_ = a[0] == "on";
            runFrames_ = 0;
            return true;
        }
        if (verb == "wait-until") {
            // Four words mean that a limit was given. ParseScript pads "ended within 5" to four
            // words, so the number is at index 3 in every form.
            const float within = a.size() == 4 ? static_cast<float>(*number(a[3])) : kDefaultWithin;
            if (a[0] == "clock") {
                const float clock = static_cast<float>(*number(a[1]));
                // The wait must first see the line out of Idle, so a clock value from before the
                // run does not satisfy it. After that, reaching the time or the end of the run
                // completes it; a later expect or result step can tell which it was. The 1e-4
                // absorbs rounding in a clock added up frame by frame.
                bool started = false;
                return WaitUntil(
                    [&] {
                        LineController* l = GameManager::Instance()->lineController.get();
                        if (!l) return started;
                        const bool running = l->lineStatus != LineController::Idle;
                        started |= running;
                        return started && (!running || l->timeCount >= clock - 1e-4f);
                    },
                    within, fmt::format("the run's clock at {:g} s", clock), why);
            }
            if (a[0] == "ended") {
                // Only an end that follows a run seen by this step counts. If the run was over
                // before the step began, it waits for the next run to start and end, or for its
                // limit.
                bool started = false;
                return WaitUntil(
                    [&] {
                        LineController* l = GameManager::Instance()->lineController.get();
                        if (!l) return started;
                        if (l->lineStatus != LineController::Idle) started = true;
                        return started && l->lineStatus == LineController::Idle;
                    },
                    within, "the end of the run", why);
            }
            const bool wantActive = a[0] == "active";
            const std::string target = a[1];
            return WaitUntil([&] { return isActive(target) == wantActive; }, within, target + " " + a[0], why);
        }
        if (verb == "expect") return Expect(a, why);
        if (verb == "set-clock") {
            // The replaced clock keeps running with engine time from the given moment: two engine
            // seconds later it reads base + 2000. Both values are captured by copy because the
            // function is used after this step has returned.
            const int64_t base = *utcMillis(a[0]);
            const float since = engine::Time::time();
            TimeUtil::SetClockForTests([base, since] {
                return base + static_cast<int64_t>(std::llround((engine::Time::time() - since) * 1000.0));
            });
            return true;
        }
        if (verb == "offline" || verb == "online") {
            const bool on = verb == "online";
            // The engine's reachability and the game's own flag are set together, so that code
            // asking either one gets the same answer.
            engine::Application::SetInternetReachability(on ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                                            : engine::NetworkReachability::NotReachable);
            NetworkTool::INTERNET_CONNECTION = on;
            return true;
        }
        if (verb == "auto") {
            GameManager::Instance()->IsAuto = a[0] == "on";
            return true;
        }
        if (verb == "taps") {
            // A new list replaces the old one, including taps not yet sent.
            taps_.clear();
            nextTap_ = 0;
            size_t begin = 0;
            const std::string& list = a[0];
            while (begin <= list.size()) {
                const size_t comma = list.find(',', begin);
                // Without a further comma the length is npos - begin, which substr cuts to the
                // rest of the list. "1.5,3" gives "1.5" from the comma at 3, then "3" from index
                // 4.
                taps_.push_back(static_cast<float>(*number(list.substr(begin, comma - begin))));
                if (comma == std::string::npos) break;
                begin = comma + 1;
            }
            // Frame looks only at the next tap, so an early time behind a later one would be held
            // back.
            std::sort(taps_.begin(), taps_.end());
            return true;
        }
        if (verb == "result") {
            GameManager* gm = GameManager::Instance();
            LineController* l = gm->lineController.get();
            // The win is tested before the status because a line that has ended is Idle either
            // way; what marks a win is that its object is no longer active.
            const char* outcome = !l                                      ? "dead"
                                  : !l->gameObject()->activeSelf()        ? "win"
                                  : l->lineStatus == LineController::Idle ? "dead"
                                                                          : "running";
            // A run still going is as far as its clock has come; an ended one as the end step put it.
            const bool running = std::string_view(outcome) == "running";
            const float length = musicLength();
            const float fraction = running ? (length > 0.0f ? l->timeCount / length : 0.0f) : gm->gamePercent;
            out_ << fmt::format("result: {} percent={} diamonds={} crowns={} checkpoints={}\n", outcome,
                                percentOf(fraction), gm->diaCount, gm->crownCount, l ? l->respawnCount : 0);
            return true;
        }
        *why = "unknown verb " + verb;
        return false;
    }

    // Looks once, at the present frame, and runs none; a script that has to wait for something
    // uses wait-until first.
    bool Expect(const std::vector<std::string>& a, std::string* why) {
        const std::string& what = a[0];
        if (what == "text") {
            std::string text;
            if (!engine::UiAutomation::ReadText(a[1], &text, why)) return false;
            if (text == a[2]) return true;
            *why = "the text of " + a[1] + " is \"" + text + "\", not \"" + a[2] + "\"";
            return false;
        }
        if (what == "active" || what == "inactive") {
            if (isActive(a[1]) == (what == "active")) return true;
            *why = a[1] + " is " + (what == "active" ? "not active" : "active");
            return false;
        }
        if (what == "interactable" || what == "not-interactable") {
            if (engine::UiAutomation::IsInteractable(a[1]) == (what == "interactable")) return true;
            *why = a[1] + (what == "interactable" ? " cannot be used" : " can be used");
            return false;
        }
        if (what == "record") {
            // With exceptions turned off, text that does not parse gives a discarded value, which
            // is no object and so fails as a missing field.
            const nlohmann::json record = nlohmann::json::parse(PlayerLocalData::playerdata.ToJson(), nullptr, false);
            if (!record.is_object() || !record.contains(a[1])) {
                *why = "the record has no field " + a[1];
                return false;
            }
            const nlohmann::json& value = record[a[1]];
            // Strings are compared without their quotes and other values as compact JSON: 5, true
            // or [1,2] without a space.
            const std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
            if (shown == a[2]) return true;
            *why = "the record's " + a[1] + " is " + shown + ", not " + a[2];
            return false;
        }
        *why = "unknown expectation " + what;
        return false;
    }

    const Script& script_;
    std::ostream& out_;
    ScriptFrame frame_;
    // Times on the run clock, ascending.
    std::vector<float> taps_;
    // Index of the first tap not yet sent.
    size_t nextTap_ = 0;
    // Once set it stays set: Frame then refuses to run, so the step under way ends too.
    bool stopped_ = false;
    bool report_ = false;
    long long runFrames_ = 0;
};

}  // namespace

// Stops at the first error and names its line as "name:12: reason"; *out then holds only the lines
// before it. A text without steps is valid and gives an empty script.
bool ParseScript(std::string_view text, const std::string& name, Script* out, std::string* error) {
    out->name = name;
    out->lines.clear();
    int number_ = 0;
    size_t begin = 0;
    while (begin <= text.size()) {
        // The last line may lack a newline: find then returns npos, which min turns into the
        // text's length.
        const size_t end = std::min(text.find('\n', begin), text.size());
        std::string_view raw = text.substr(begin, end - begin);
        // Files with Windows line ends keep a carriage return before the newline; left in, it
        // would become part of the last word.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        ++number_;
        begin = end + 1;
        std::vector<std::string> words;
        std::string problem;
        auto fail = [&](const std::string& why) {
            *error = name + ":" + std::to_string(number_) + ": " + why;
            return false;
        };
        if (!splitWords(raw, &words, &problem)) return fail(problem);
        // Blank and comment lines give no step but have been counted, so reported numbers match
        // the file.
        if (words.empty()) {
            if (end == text.size()) break;
            continue;
        }
        ScriptLine line;
        line.number = number_;
        line.verb = words[0];
        line.args.assign(words.begin() + 1, words.end());
        line.text = std::string(raw);
        const auto v = verbs().find(line.verb);
        if (v == verbs().end()) return fail("unknown step '" + line.verb + "'");
        const auto& args = line.args;
        if (args.size() < v->second.min || args.size() > v->second.max)
            return fail("wrong number of words for '" + line.verb + "'");
        if (line.verb == "wait" && (!number(args[0]) || *number(args[0]) < 0)) return fail("wait takes game seconds");
        if (line.verb == "wait-until") {
            const bool ended = args[0] == "ended";
            // Index at which "within" may stand. "ended within 5" has 3 words, 1 + 2, and "active
            // X within 5" has 4, 2 + 2; an extra word of another kind is refused.
            const size_t withinAt = ended ? 1 : 2;
            if (!ended && args[0] != "active" && args[0] != "inactive" && args[0] != "clock")
                return fail("wait-until takes active, inactive, clock or ended");
            if (args[0] == "clock" && (args.size() < 2 || !number(args[1]) || *number(args[1]) < 0))
                return fail("wait-until clock takes run-clock seconds");
            if (!ended && args.size() < 2) return fail("wait-until " + args[0] + " needs a panel or a path");
            if (args.size() > withinAt && (args.size() != withinAt + 2 || args[withinAt] != "within" ||
                                           !number(args[withinAt + 1]) || *number(args[withinAt + 1]) <= 0))
                return fail("expected 'within <seconds>' at the end");
            // An empty word in the target's place brings this form to the same layout as the
            // others. args refers to the vector being replaced, but the list copies args[2] before
            // the assignment.
            if (ended && args.size() == 3) line.args = {"ended", "", "within", args[2]};
        }
        if (line.verb == "expect") {
            // Counts include the kind itself: 3 is kind, target and expected value.
            static const std::map<std::string, size_t> kKinds = {
                {"text", 3},         {"active", 2},           {"inactive", 2},
                {"interactable", 2}, {"not-interactable", 2}, {"record", 3}};
            const auto kind = kKinds.find(args[0]);
            if (kind == kKinds.end()) return fail("unknown expectation '" + args[0] + "'");
            if (args.size() != kind->second) return fail("wrong number of words for 'expect " + args[0] + "'");
        }
        if (line.verb == "set-clock" && !utcMillis(args[0]))
            return fail("set-clock takes a time like 2026-01-01T15:59:59Z");
        if ((line.verb == "auto" || line.verb == "report") && args[0] != "on" && args[0] != "off")
            return fail(line.verb + " takes on or off");
        if (line.verb == "start-level") {
            const bool opened = !args.empty() && args.back() == "opened";
            if (args.size() == 2 && !opened) return fail("start-level takes a level's name and 'opened'");
            // Leaves out "opened" when counting: "X" and "X opened" both have their name looked
            // up, while "opened" alone has none to check.
            if (args.size() - (opened ? 1 : 0) == 1 && orderOf(args[0]) < 0)
                return fail("no level '" + args[0] + "' in the game (" + levelList() + ")");
        }
        if (line.verb == "taps") {
            size_t b = 0;
            // The <= lets an empty piece after a closing comma be examined, so "1,2," is refused
            // and Step never meets an empty number.
            while (b <= args[0].size()) {
                const size_t comma = args[0].find(',', b);
                const auto t = number(args[0].substr(b, comma == std::string::npos ? std::string::npos : comma - b));
                if (!t || *t < 0) return fail("taps takes run-clock seconds, comma separated");
                if (comma == std::string::npos) break;
                b = comma + 1;
            }
        }
        out->lines.push_back(std::move(line));
        if (end == text.size()) break;
    }
    return true;
}

// Plays from whatever state the game is in: it loads no scene and leaves the playing flag alone.
int RunScript(const Script& script, std::ostream& out, ScriptFrame frame) {
    return Player(script, out, std::move(frame)).Run();
}

// Returns kScriptRefused when the script never began, as against kScriptFailed for a step that did
// not pass.
int RunScriptFromStart(const Script& script, std::ostream& out, ScriptFrame frame) {
    if (!engine::SceneManager::LoadScene(kFirstScene)) {
        out << "script: the start-up scene " << kFirstScene << " cannot be loaded (see the log)\n";
        return kScriptRefused;
    }
    // The script is the frame loop here: the game is playing while it runs (the main-thread
    // dispatcher, for one, takes work only then), and plays on after it if it already was (a window
    // whose loop goes on).
    const bool wasPlaying = engine::Application::isPlaying();
    engine::Application::SetPlaying(true);
    const int status = RunScript(script, out, std::move(frame));
    engine::Application::SetPlaying(wasPlaying);
    return status;
}

int RunScriptFile(const std::string& path, std::ostream& out, ScriptFrame frame) {
    // Binary mode passes the bytes on unchanged on every platform; ParseScript deals with the line
    // ends.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out << "script: cannot read " << path << "\n";
        return kScriptRefused;
    }
    std::stringstream text;
    text << file.rdbuf();
    Script script;
    std::string error;
    // The path serves as the script's name, so it appears in front of the line number in parse
    // errors and failed steps.
    if (!ParseScript(text.str(), path, &script, &error)) {
        out << "script: " << error << "\n";
        return kScriptRefused;
    }
    return RunScriptFromStart(script, out, std::move(frame));
}

}  // namespace game
