/*
 * Holds the main thread's side of one HTTP request. The factories and setters fill it in, then
 * SendWebRequest() hands it to WebRequestSystem, which copies its settings into a Transfer and
 * later writes status, headers and progress back here. A request goes from unsent to sent to done
 * and never back. Every ending passes through finish(), called by Abort() or by the system, so the
 * done flag, result and error change together.
 */
#include "engine/net/WebRequest.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Debug.h"
#include "engine/net/WebRequestSystem.h"
#include "engine/net/detail/Transfer.h"

namespace engine {
namespace {

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    auto request = std::make_shared<WebRequest>(Private{}, "GET", std::move(url));
    request->handler_ = std::make_shared<DownloadHandlerBuffer>();
    return request;
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
    return std::make_shared<WebRequest>(Private{}, "HEAD", std::move(url));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const WWWForm& form) {
    auto request = std::make_shared<WebRequest>(Private{}, "POST", std::move(url));
    request->body_ = form.data();
    // Stored like any other header line, so a later SetRequestHeader("Content-Type", ...) replaces
    // it.
    request->requestHeaders_.push_back("Content-Type: " + std::string(WWWForm::contentType));
    request->handler_ = std::make_shared<DownloadHandlerBuffer>();
    return request;
}

WebRequest::WebRequest(Private, std::string method, std::string url)
    : method_(std::move(method)), url_(std::move(url)) {}

WebRequest::~WebRequest() {
    // Only reached in flight when the system itself let go (shutdown); make sure the callbacks stop.
    if (transfer_ && !done_) transfer_->cancelled = true;
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    if (sent_) {
        Debug::LogError("WebRequest: header set after sending: " + std::string(name));
        return;
    }
    // A colon would move the end of the name: "A:B" with value "1" would go out as header A with
    // value "B: 1".
    if (name.empty() || hasLineBreak(name) || hasLineBreak(value) || name.find(':') != std::string_view::npos) {
        Debug::LogError("WebRequest: invalid header refused: " + std::string(name));
        return;
    }
    std::string line = std::string(name) + ":";
    // A header with an empty value needs "Name;" for libcurl to send it rather than drop it.
    if (value.empty()) line.back() = ';';
    else line += " " + std::string(value);
    // Setting a header again replaces it, as the same name twice would confuse servers.
    auto sameName = [&](const std::string& existing) {
        // The separator must follow the name directly, so setting "Accept" leaves
        // "Accept-Language: en" alone; the size test keeps that index in range.
        return existing.size() > name.size() && (existing[name.size()] == ':' || existing[name.size()] == ';') &&
               std::equal(name.begin(), name.end(), existing.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    std::erase_if(requestHeaders_, sameName);
    requestHeaders_.push_back(std::move(line));
}

void WebRequest::SetDownloadHandler(std::shared_ptr<DownloadHandlerScript> handler) {
    if (sent_) {
        Debug::LogError("WebRequest: download handler set after sending");
        return;
    }
    handler_ = std::move(handler);
}

std::string WebRequest::text() const {
    const DownloadHandlerBuffer* buffer = downloadBuffer();
    return buffer != nullptr ? buffer->text() : std::string();
}

WebRequest::AsyncOperation WebRequest::SendWebRequest() {
    // sent_ is never cleared, so a finished request cannot be sent again; later calls only return
    // another handle to wait on.
    if (!sent_) {
        sent_ = true;
        WebRequestSystem::Send(shared_from_this());
    }
    return AsyncOperation{shared_from_this()};
}

void WebRequest::Abort() {
    if (!sent_ || done_) return;
    // Has to come before finish(), which releases the transfer_ that Cancel() needs.
    WebRequestSystem::Cancel(*this);
    finish(Result::ConnectionError, "Request aborted");
}

void WebRequest::finish(Result result, std::string error) {
    done_ = true;
    result_ = result;
    error_ = std::move(error);
    transfer_.reset();  // frees its buffers once the network thread lets go too
}

float WebRequest::downloadProgress() const {
    if (done_) return 1.0f;
    // Covers an announced length of 0 as well as the unknown -1, so the division below has a
    // positive divisor.
    if (contentLength_ <= 0) return 0.0f;
    double part = static_cast<double>(downloadedBytes_) / static_cast<double>(contentLength_);
    return static_cast<float>(std::min(part, 1.0));
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
    // When a server repeats a header, such as Set-Cookie, only the first one is returned.
    for (const auto& [key, value] : responseHeaders_) {
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return value;
    }
    return {};
}

}  // namespace engine
