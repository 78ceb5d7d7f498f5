#pragma once
// The client of the account server: quick login by device id, login with another provider's account
// id, reading a user's stored message and uploading a user's game data. Requests are form posts and a
// GET below `httpUrl`; answers are JSON texts whose "head"."code" of 200 means success, and the
// whole answer text always reaches the callback. The component survives scene loads. Main thread;
// several requests may be in flight, and callbacks come in completion order.

#include <functional>
#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/net/WWWForm.h"

namespace engine {
class WebRequest;
}

namespace game {

class HttpSever : public engine::MonoBehaviour {
public:
    /// (success, answer text): success is `CheckDataCode(text)`; a failed request gives (false, "").
    using Action = std::function<void(bool success, const std::string& answer)>;

    /// The component; when none exists, a scene object "HttpSever" is made with it and kept across
    /// scene loads. A component the scene creates registers itself here at its Awake.
    static HttpSever* Instance();

    /// Base address of the account server (scheme, host, explicit port); from `NetworkSettings`.
    std::string httpUrl;

    HttpSever();
    void Awake() override;
    void OnDestroy() override;

    /// POST "imei", "user_name" to the base address.
    void QuickLogin(const std::string& IMEI, const std::string& user_name, Action action);
    /// POST "openid", "user_name" to "/third".
    void ThridLogin(const std::string& openID, const std::string& user_name, Action action);
    /// GET "/user/msg?user_id=" + id + "&aim_user_id=" + id, the id percent-encoded.
    void GetUserInfo(const std::string& userId, Action action);
    /// POST "user_id", "per_data" to "/userupdate".
    void UpdateUserInfo(const std::string& userId, const std::string& gameData, Action action);

    /// The request routines (30 s time-out), started on this component by the operations above.
    engine::Routine Server_Post(std::string url, engine::WWWForm form, Action action);
    engine::Routine Server_Get(std::string url, Action action);

    /// True only when `data` is a JSON object whose "head" is an object whose "code", as text, is "200"
    /// (the number 200 or the string "200"). Text that is not JSON, or lacks either member, is false;
    /// text that cannot be read as JSON (or is nested too deep to be trusted) also sets `*error`.
    static bool CheckDataCode(const std::string& data, std::string* error = nullptr);

private:
    static void finishRequest(const engine::WebRequest& request, const std::string& url, const Action& action);

    static inline engine::Ref<HttpSever> instance_;
};

}  // namespace game
