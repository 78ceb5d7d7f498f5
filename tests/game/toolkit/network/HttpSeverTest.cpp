/*
 * Exercises HttpSever, the client for the account operations, against a small HTTP server on the
 * loopback address. The fixture points the network settings at that server before a test runs. A
 * test sets the answers by path, starts an operation with a callback from into(), and lets wait()
 * run frames until the callback has fired. It then compares what the caller received with the
 * requests the server recorded. The CheckDataCode tests need none of this and call the static
 * parser directly.
 */
#include "game/toolkit/network/HttpSever.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "game/toolkit/download/ToolkitTestUtil.h"
#include "game/toolkit/network/NetworkSettings.h"
#include "support/EngineTest.h"

namespace {

using game::HttpSever;
using toolkit_test::LogCapture;
using namespace std::chrono_literals;

// A stand-in account server: answers each path with a set text and records the fields it received.
class AccountServer {
public:
    struct Seen {
        std::string method, path;
        // A multimap keeps repeated fields, so a field sent twice by mistake would show.
        std::multimap<std::string, std::string> params;  // query or form fields
    };

    AccountServer() {
        // Runs on httplib's threads while the test calls Answer() and seen() from its own, so the
        // lock covers both the answers and the record.
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            Seen seen{req.method, req.path, {}};
            for (const auto& [k, v] : req.params) seen.params.emplace(k, v);
            seen_.push_back(std::move(seen));
            auto it = answers_.find(req.path);
            if (it == answers_.end()) {
                // The body claims code 200 although the status is 404, so a client that trusted
                // the body alone would report success for a wrong path.
                res.status = 404;
                res.set_content("{\"head\":{\"code\":200}}", "application/json");
                return;
            }
            res.status = it->second.first;
            res.set_content(it->second.second, "application/json");
        };
        // The pattern matches every path, so a request to an unexpected one is recorded too.
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        // Binding happens on this thread, so port_ is set before base() can be called. Only the
        // accept loop runs on thread_, and the constructor returns once it is running.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~AccountServer() {
        // Has to come before join(): it makes listen_after_bind() return, and the join would
        // otherwise never end.
        server_.stop();
        thread_.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void Answer(const std::string& path, std::string text, int status = 200) {
        std::lock_guard lock(mutex_);
        answers_[path] = {status, std::move(text)};
    }
    // Returns a copy, so the caller can walk through it without the lock while further requests
    // come in.
    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    // Status and body by path.
    std::map<std::string, std::pair<int, std::string>> answers_;
    std::vector<Seen> seen_;
};

// What one callback delivered. called is separate from success, so an answer of false can be told
// from no answer yet.
struct Answer {
    bool called = false;
    bool success = false;
    std::string text;
};

class HttpSeverTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The server is a member, so it is already listening and its port is known when this runs.
        game::NetworkSettings::SetAccountServerUrl(server.base());
    }
    // Ends web requests first and leaves the base class for last, so the engine fixture is still
    // up during the other steps.
    void TearDown() override {
        engine::WebRequestSystem::Shutdown();
        game::NetworkSettings::ResetToDefaults();
        EngineTest::TearDown();
    }

    // The callback keeps a reference, so the Answer must outlive the request it is passed to.
    static HttpSever::Action into(Answer& answer) {
        return [&answer](bool success, const std::string& text) {
            answer.called = true;
            answer.success = success;
            answer.text = text;
        };
    }
    // Keeps stepping the engine and pumping requests instead of blocking. False means that 10 s
    // passed without the callback.
    static bool wait(const Answer& answer) {
        return toolkit_test::RunUntil([&] { return answer.called; }, 10s);
    }

    AccountServer server;
    LogCapture log;
};

TEST(HttpSeverCheckDataCode, ReadsTheHeadCodeAsText) {
    struct Case {
        const char* text;
        bool success;
    };
    // A number is turned into text before the comparison, so 200.0 passes, while a string is
    // compared as it stands, so "200 " with its trailing blank fails. A bare 200 is valid JSON but
    // has no head to look in.
    const Case cases[] = {
        {R"({"head":{"code":200},"body":{}})", true},
        {R"({"head":{"code":"200"}})", true},
        {R"({"head":{"code":200.0}})", true},
        {R"({"head":{"code":201}})", false},
        {R"({"head":{"code":"200 "}})", false},
        {R"({"head":{"msg":"ok"}})", false},
        {R"({"head":200})", false},
        {R"({"code":200})", false},
        {R"([{"head":{"code":200}}])", false},
        {"200", false},
        {"not json at all", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HttpSever::CheckDataCode(c.text), c.success) << c.text;
}

TEST(HttpSeverCheckDataCode, DeeplyNestedAnswersAreFalseAndNameTheDepth) {
    // The code is read as text, and a non-string code is printed: once per level of nesting.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The nesting sits in the code itself, beside it, and outside the head. In the last two the
    // code is a proper 200, yet the whole answer is refused.
    const std::string cases[] = {
        R"({"head":{"code":)" + deep + "}}",
        R"({"head":{"code":200,"extra":)" + deep + "}}",
        R"({"head":{"code":200}, "body":)" + deep + "}",
    };
    for (const std::string& text : cases) {
        std::string error;
        EXPECT_FALSE(HttpSever::CheckDataCode(text, &error));
        EXPECT_EQ(error, "account answer: JSON nested deeper than 256 levels");
    }
    std::string error;
    EXPECT_TRUE(HttpSever::CheckDataCode(R"({"head":{"code":200}})", &error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(HttpSever::CheckDataCode("not json", &error));
    // rfind with position 0 tests for a prefix. The parser's own wording after it is left open.
    EXPECT_EQ(error.rfind("account answer: invalid JSON: ", 0), 0u) << error;
}

TEST_F(HttpSeverTest, OperationsPostTheirFormsAndHandOverEveryAnswer) {
    server.Answer("/", R"({"head":{"code":200},"user":{"id":7}})");
    server.Answer("/third", R"({"head":{"code":"200"}})");
    server.Answer("/userupdate", R"({"head":{"code":500}})");  // refused by the server: false, with the text
    HttpSever* client = HttpSever::Instance();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->httpUrl, server.base());

    // The three requests are under way together and may arrive in any order, so the record is
    // looked up by path further down. Each path is used once, so no entry overwrites another.
    Answer quick, third, update;
    client->QuickLogin("imei-1", "Ann Lee", into(quick));
    client->ThridLogin("open&id", "李", into(third));
    client->UpdateUserInfo("u1", R"({"level":3,"skins":[1,2]})", into(update));
    // Each wait pumps frames for all three requests, so the later ones have often been answered by
    // the time their turn comes.
    ASSERT_TRUE(wait(quick) && wait(third) && wait(update));

    EXPECT_TRUE(quick.success);
    EXPECT_EQ(quick.text, R"({"head":{"code":200},"user":{"id":7}})");
    EXPECT_TRUE(third.success);
    EXPECT_FALSE(update.success);
    EXPECT_EQ(update.text, R"({"head":{"code":500}})");

    std::map<std::string, AccountServer::Seen> byPath;
    for (auto& s : server.seen()) byPath[s.path] = s;
    using Fields = std::multimap<std::string, std::string>;
    EXPECT_EQ(byPath["/"].method, "POST");
    EXPECT_EQ(byPath["/"].params, (Fields{{"imei", "imei-1"}, {"user_name", "Ann Lee"}}));
    // These values need encoding: a raw "&" would end the field early, and the name is not ASCII.
    // The server decodes the form, so equal values show that the client encoded it properly.
    EXPECT_EQ(byPath["/third"].params, (Fields{{"openid", "open&id"}, {"user_name", "李"}}));
    EXPECT_EQ(byPath["/userupdate"].params, (Fields{{"user_id", "u1"}, {"per_data", R"({"level":3,"skins":[1,2]})"}}));
}

TEST_F(HttpSeverTest, GetUserInfoSendsTheIdTwicePercentEncoded) {
    server.Answer("/user/msg", R"({"head":{"code":200},"msg":"hi"})");
    Answer answer;
    HttpSever::Instance()->GetUserInfo("a&b=c d", into(answer));
    ASSERT_TRUE(wait(answer));
    EXPECT_TRUE(answer.success);
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    using Fields = std::multimap<std::string, std::string>;
    // Sent raw, user_id=a&b=c d would be read as user_id "a" and a second field b. Getting the id
    // back intact in both fields shows it was escaped.
    EXPECT_EQ(seen[0].params, (Fields{{"aim_user_id", "a&b=c d"}, {"user_id", "a&b=c d"}}));
}

// Both answers come with HTTP status 200, so the text is handed over even though success is false.
// Transport errors, in contrast, give an empty text.
TEST_F(HttpSeverTest, AnswersThatAreNotAStatusObjectStillReachTheCaller) {
    server.Answer("/", "<html>maintenance</html>");
    server.Answer("/user/msg", R"([1,2,3])");
    Answer html, array;
    HttpSever::Instance()->QuickLogin("imei", "n", into(html));
    HttpSever::Instance()->GetUserInfo("u", into(array));
    ASSERT_TRUE(wait(html) && wait(array));
    EXPECT_FALSE(html.success);
    EXPECT_EQ(html.text, "<html>maintenance</html>");
    EXPECT_FALSE(array.success);
    EXPECT_EQ(array.text, "[1,2,3]");
}

TEST_F(HttpSeverTest, ADeeplyNestedAnswerReachesTheCallerAsFalseAndIsLogged) {
    // About 180000 characters, which is why the comparison below uses == inside EXPECT_TRUE: a
    // failure then does not print both strings.
    const std::string deep = R"({"head":{"code":)" + std::string(90000, '[') + std::string(90000, ']') + "}}";
    server.Answer("/user/msg", deep);
    Answer answer;
    HttpSever::Instance()->GetUserInfo("u", into(answer));
    ASSERT_TRUE(wait(answer));
    EXPECT_FALSE(answer.success);
    EXPECT_TRUE(answer.text == deep);  // handed over whole
    EXPECT_TRUE(log.Has("account answer: JSON nested deeper than 256 levels", true)) << log.Dump();
}

TEST_F(HttpSeverTest, TransportFailuresAndErrorStatusesAnswerFalseAndEmpty) {
    // The body says 200 but the HTTP status is 500. The status wins, and the body is not passed
    // on.
    server.Answer("/third", R"({"head":{"code":200}})", 500);
    Answer status, refused;
    HttpSever::Instance()->ThridLogin("id", "n", into(status));
    HttpSever* client = HttpSever::Instance();
    // Changed only after ThridLogin was called. That request must still go to the address it
    // started with, as the logged URL below confirms.
    client->httpUrl = "http://127.0.0.1:1";
    client->QuickLogin("imei", "n", into(refused));
    ASSERT_TRUE(wait(status) && wait(refused));
    EXPECT_FALSE(status.success);
    EXPECT_EQ(status.text, "");
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.text, "");
    EXPECT_TRUE(log.Has(server.base() + "/third  HTTP/1.1 500", true)) << log.Dump();
    // The line has the URL, two blanks and then the error. For the refused connection the wording
    // of the error is not checked.
    EXPECT_TRUE(log.Has("http://127.0.0.1:1  ", true)) << log.Dump();
}

// Only the first argument is empty in each call; the others are filled. So the refusal hangs on
// the key alone.
TEST_F(HttpSeverTest, EmptyKeysAreRefusedWithoutARequestOrACallback) {
    Answer a, b, c, d;
    HttpSever* client = HttpSever::Instance();
    client->QuickLogin("", "n", into(a));
    client->ThridLogin("", "n", into(b));
    client->GetUserInfo("", into(c));
    client->UpdateUserInfo("", "data", into(d));
    // Gives a request or callback that should not exist some frames in which to show up.
    Frames(10);
    EXPECT_EQ(log.Count("发送数据为空", true), 4);
    EXPECT_FALSE(a.called || b.called || c.called || d.called);
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(HttpSeverTest, TheInstanceIsOnePersistentObject) {
    HttpSever* first = HttpSever::Instance();
    EXPECT_EQ(first->gameObject()->name(), "HttpSever");
    EXPECT_EQ(HttpSever::Instance(), first);
    // A component the scene creates registers itself.
    engine::GameObject* other = engine::GameObject::Create("other");
    HttpSever* placed = other->AddComponent<HttpSever>();
    EXPECT_EQ(HttpSever::Instance(), placed);
    // Once it is gone, a fresh one is made on demand.
    uint64_t placedId = placed->GetInstanceID();
    engine::Object::Destroy(other);
    // Runs a frame so that the destruction takes effect before the instance is asked for again.
    Frames(1);
    HttpSever* fresh = HttpSever::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->GetInstanceID(), placedId);
    EXPECT_EQ(fresh->gameObject()->name(), "HttpSever");
}

}  // namespace
