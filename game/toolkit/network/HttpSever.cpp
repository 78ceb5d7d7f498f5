/*
 * Sends the account requests as coroutines and reports each outcome through a callback. A public
 * operation checks its id, builds the form or address and starts Server_Post or Server_Get; both
 * wait for the request and end in finishRequest, which judges the answer with CheckDataCode. An
 * empty id only logs an error: no request is sent and the callback is not called. One registered
 * component, instance_, is shared through Instance.
 */
#include "game/toolkit/network/HttpSever.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/net/WebRequest.h"
#include "game/toolkit/network/NetworkSettings.h"
#include "game/toolkit/tools/detail/RequestWait.h"

namespace game {

namespace {

using engine::Debug;
using engine::WebRequest;

// The text form of a JSON value, as the account server's other clients read it: strings bare,
// whole numbers without a fraction.
std::string textOf(const nlohmann::json& value) {
    // Taken bare, because dump() would put quotes around it and "200" would no longer compare
    // equal.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_float()) {
        double d = value.get<double>();
        // A whole float loses its fraction: 200.0 becomes "200", while 200.5 goes to dump(). The
        // 1e15 bound keeps the cast to long long within range.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
    }
    return value.dump();
}

}  // namespace

HttpSever* HttpSever::Instance() {
    if (HttpSever* existing = instance_.get()) return existing;
    engine::GameObject* object = engine::GameObject::Create("HttpSever");
    HttpSever* server = object->AddComponent<HttpSever>();  // Awake registers it
    return server;
}

HttpSever::HttpSever() : httpUrl(NetworkSettings::accountServerUrl()) {}

void HttpSever::Awake() {
    // The component that wakes last becomes the registered one.
    instance_ = engine::Ref<HttpSever>(this);
    engine::Object::DontDestroyOnLoad(this);
}

void HttpSever::OnDestroy() {
    // Only the registered component clears the entry, so destroying another one leaves Instance()
    // pointing where it did.
    if (instance_.get() == this) instance_ = engine::Ref<HttpSever>();
}

void HttpSever::QuickLogin(const std::string& IMEI, const std::string& user_name, Action action) {
    if (IMEI.empty()) {
        Debug::LogError("发送数据为空");
        return;
    }
    engine::WWWForm form;
    form.AddField("imei", IMEI);
    form.AddField("user_name", user_name);
    StartCoroutine(Server_Post(httpUrl, std::move(form), std::move(action)));
}

void HttpSever::ThridLogin(const std::string& openID, const std::string& user_name, Action action) {
    if (openID.empty()) {
        Debug::LogError("发送数据为空");
        return;
    }
    engine::WWWForm form;
    form.AddField("openid", openID);
    form.AddField("user_name", user_name);
    StartCoroutine(Server_Post(httpUrl + "/third", std::move(form), std::move(action)));
}

void HttpSever::GetUserInfo(const std::string& userId, Action action) {
    if (userId.empty()) {
        Debug::LogError("发送数据为空");
        return;
    }
    // Escaped because it goes into the query text, where a raw "&" in the id would start another
    // parameter.
    std::string id = engine::WWWForm::Escape(userId);
    StartCoroutine(Server_Get(httpUrl + "/user/msg?user_id=" + id + "&aim_user_id=" + id, std::move(action)));
}

// Only the user id is checked; empty game data is sent as it is.
void HttpSever::UpdateUserInfo(const std::string& userId, const std::string& gameData, Action action) {
    if (userId.empty()) {
        Debug::LogError("发送数据为空");
        return;
    }
    engine::WWWForm form;
    form.AddField("user_id", userId);
    form.AddField("per_data", gameData);
    StartCoroutine(Server_Post(httpUrl + "/userupdate", std::move(form), std::move(action)));
}

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// references to the caller's strings would dangle once it resumes from co_await.
engine::Routine HttpSever::Server_Post(std::string url, engine::WWWForm form, Action action) {
    auto request = WebRequest::Post(url, form);
    request->timeout = 30;
    request->SendWebRequest();
    co_await engine::WaitUntil(tools_detail::isDone(*request));
    finishRequest(*request, url, action);
}

// Takes its arguments by value for the same reason as Server_Post.
engine::Routine HttpSever::Server_Get(std::string url, Action action) {
    auto request = WebRequest::Get(url);
    request->timeout = 30;
    request->SendWebRequest();
    co_await engine::WaitUntil(tools_detail::isDone(*request));
    finishRequest(*request, url, action);
}

// Runs once per request, after it is done. On a failed request the callback runs before the error
// is logged; on an answer that cannot be read the log comes first. An empty callback is allowed in
// both cases.
void HttpSever::finishRequest(const WebRequest& request, const std::string& url, const Action& action) {
    if (request.result() != WebRequest::Result::Success) {
        if (action) action(false, "");
        Debug::LogError(url + "  " + request.error());
        return;
    }
    std::string text = request.text();
    std::string unreadable;
    const bool success = CheckDataCode(text, &unreadable);
    if (!unreadable.empty()) Debug::LogError(url + "  " + unreadable);
    // The text is passed on even when success is false, so the caller can read the server's own
    // error from it.
    if (action) action(success, text);
}

// Each level is checked before the next is opened. {"head":{"code":200}} gives true; [] and
// {"head":200} give false without setting an error, since they are readable JSON.
bool HttpSever::CheckDataCode(const std::string& data, std::string* error) {
    nlohmann::json answer;
    if (!engine::ParseJson(data, "account answer", &answer, error)) return false;
    if (!answer.is_object()) return false;
    auto head = answer.find("head");
    if (head == answer.end() || !head->is_object()) return false;
    auto code = head->find("code");
    if (code == head->end()) return false;
    return textOf(*code) == "200";
}

}  // namespace game
