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
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"
#include "game/toolkit/network/NetworkTool.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDefaultWithin = 60.0f;

/// Splits a line into words; a word in double quotes may hold spaces (no escapes).
bool splitWords(std::string_view line, std::vector<std::string>* words, std::string* problem) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                *problem = "a quote is not closed";
                return false;
            }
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
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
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
    const auto& names = UIManager::Instance()->UInames;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == word) return static_cast<UIManager::UIType>(i);
    return std::nullopt;
}

bool isActive(const std::string& target) {
    if (auto panel = panelOf(target)) return UIManager::Instance()->IsActive(*panel);
    return engine::UiAutomation::IsActive(target);
}

int percentOf(float fraction) { return static_cast<int>(std::floor(std::max(0.0f, fraction) * 100.0f + 1e-4f)); }

struct Arity {
    size_t min, max;
};

const std::map<std::string, Arity>& verbs() {
    static const std::map<std::string, Arity> kVerbs = {
        {"click", {1, 1}},      {"tap", {0, 0}},    {"back", {0, 0}},      {"wait", {1, 1}},
        {"wait-until", {1, 4}}, {"expect", {2, 3}}, {"set-clock", {1, 1}}, {"offline", {0, 0}},
        {"online", {0, 0}},     {"auto", {1, 1}},   {"taps", {1, 1}},      {"result", {0, 0}},
    };
    return kVerbs;
}

class Player {
public:
    Player(const Script& script, std::ostream& out, std::function<void()> frame)
        : script_(script), out_(out), frame_(std::move(frame)) {}

    int Run() {
        for (const ScriptLine& line : script_.lines) {
            out_ << "> " << line.text << "\n";
            std::string why;
            if (!Step(line, &why)) {
                out_ << script_.name << ":" << line.number << ": " << why << "\n";
                return 1;
            }
        }
        return 0;
    }

private:
    void Frame() {
        if (LineController* line = GameManager::Instance()->lineController.get()) {
            while (nextTap_ < taps_.size() && line->lineStatus != LineController::Idle &&
                   line->timeCount + kFrame >= taps_[nextTap_]) {
                engine::InputInjector::TapKey(engine::KeyCode::Space);
                ++nextTap_;
            }
        }
        if (frame_) frame_();
        else engine::Engine::Instance().Step(kFrame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    bool WaitUntil(const std::function<bool()>& done, float within, const std::string& what, std::string* why) {
        const int limit = static_cast<int>(std::ceil(within / kFrame));
        for (int i = 0; i <= limit; ++i) {
            if (done()) return true;
            Frame();
        }
        *why = what + " did not happen within " + fmt::format("{:g}", within) + " s";
        return false;
    }

    bool Step(const ScriptLine& line, std::string* why) {
        const std::string& verb = line.verb;
        const auto& a = line.args;
        if (verb == "click") {
            if (!engine::UiAutomation::Click(a[0], why)) return false;
            Frames(2);
            return true;
        }
        if (verb == "tap" || verb == "back") {
            engine::InputInjector::TapKey(verb == "tap" ? engine::KeyCode::Space : engine::KeyCode::Escape);
            Frames(2);
            return true;
        }
        if (verb == "wait") {
            Frames(static_cast<int>(std::lround(*number(a[0]) / kFrame)));
            return true;
        }
        if (verb == "wait-until") {
            const float within = a.size() == 4 ? static_cast<float>(*number(a[3])) : kDefaultWithin;
            if (a[0] == "ended") {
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
            const int64_t base = *utcMillis(a[0]);
            const float since = engine::Time::time();
            TimeUtil::SetClockForTests([base, since] {
                return base + static_cast<int64_t>(std::llround((engine::Time::time() - since) * 1000.0));
            });
            return true;
        }
        if (verb == "offline" || verb == "online") {
            const bool on = verb == "online";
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
            taps_.clear();
            nextTap_ = 0;
            size_t begin = 0;
            const std::string& list = a[0];
            while (begin <= list.size()) {
                const size_t comma = list.find(',', begin);
                taps_.push_back(static_cast<float>(*number(list.substr(begin, comma - begin))));
                if (comma == std::string::npos) break;
                begin = comma + 1;
            }
            std::sort(taps_.begin(), taps_.end());
            return true;
        }
        if (verb == "result") {
            GameManager* gm = GameManager::Instance();
            LineController* l = gm->lineController.get();
            const char* outcome = !l                                      ? "dead"
                                  : !l->gameObject()->activeSelf()        ? "win"
                                  : l->lineStatus == LineController::Idle ? "dead"
                                                                          : "running";
            out_ << fmt::format("result: {} percent={} diamonds={} crowns={} checkpoints={}\n", outcome,
                                percentOf(gm->gamePercent), gm->diaCount, gm->crownCount, l ? l->respawnCount : 0);
            return true;
        }
        *why = "unknown verb " + verb;
        return false;
    }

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
            const nlohmann::json record = nlohmann::json::parse(PlayerLocalData::playerdata.ToJson(), nullptr, false);
            if (!record.is_object() || !record.contains(a[1])) {
                *why = "the record has no field " + a[1];
                return false;
            }
            const nlohmann::json& value = record[a[1]];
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
    std::function<void()> frame_;
    std::vector<float> taps_;
    size_t nextTap_ = 0;
};

}  // namespace

bool ParseScript(std::string_view text, const std::string& name, Script* out, std::string* error) {
    out->name = name;
    out->lines.clear();
    int number_ = 0;
    size_t begin = 0;
    while (begin <= text.size()) {
        const size_t end = std::min(text.find('\n', begin), text.size());
        std::string_view raw = text.substr(begin, end - begin);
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
            const size_t withinAt = ended ? 1 : 2;
            if (!ended && args[0] != "active" && args[0] != "inactive")
                return fail("wait-until takes active, inactive or ended");
            if (!ended && args.size() < 2) return fail("wait-until " + args[0] + " needs a panel or a path");
            if (args.size() > withinAt && (args.size() != withinAt + 2 || args[withinAt] != "within" ||
                                           !number(args[withinAt + 1]) || *number(args[withinAt + 1]) <= 0))
                return fail("expected 'within <seconds>' at the end");
            if (ended && args.size() == 3) line.args = {"ended", "", "within", args[2]};
        }
        if (line.verb == "expect") {
            static const std::map<std::string, size_t> kKinds = {
                {"text", 3},         {"active", 2},           {"inactive", 2},
                {"interactable", 2}, {"not-interactable", 2}, {"record", 3}};
            const auto kind = kKinds.find(args[0]);
            if (kind == kKinds.end()) return fail("unknown expectation '" + args[0] + "'");
            if (args.size() != kind->second) return fail("wrong number of words for 'expect " + args[0] + "'");
        }
        if (line.verb == "set-clock" && !utcMillis(args[0]))
            return fail("set-clock takes a time like 2026-01-01T15:59:59Z");
        if (line.verb == "auto" && args[0] != "on" && args[0] != "off") return fail("auto takes on or off");
        if (line.verb == "taps") {
            size_t b = 0;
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

int RunScript(const Script& script, std::ostream& out, std::function<void()> frame) {
    return Player(script, out, std::move(frame)).Run();
}

int RunScriptFile(const std::string& path, std::ostream& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out << "script: cannot read " << path << "\n";
        return kScriptRefused;
    }
    std::stringstream text;
    text << file.rdbuf();
    Script script;
    std::string error;
    if (!ParseScript(text.str(), path, &script, &error)) {
        out << "script: " << error << "\n";
        return kScriptRefused;
    }
    if (!engine::SceneManager::LoadScene(kFirstScene)) {
        out << "script: the start-up scene " << kFirstScene << " cannot be loaded (see the log)\n";
        return kScriptRefused;
    }
    // The script is the frame loop here: the game is playing while it runs (the main-thread
    // dispatcher, for one, takes work only then).
    engine::Application::SetPlaying(true);
    const int status = RunScript(script, out);
    engine::Application::SetPlaying(false);
    return status;
}

}  // namespace game
