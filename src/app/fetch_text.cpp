#include "app/fetch_text.h"

#include <cctype>
#include <memory>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "chart/chart_loader.h"
#include "engine/net/web_client.h"
#include "engine/scene/engine.h"
#include "engine/scene/services.h"

namespace lumo::app {

bool IsAddress(std::string_view text) {
    const std::size_t colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    for (char c : text.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

std::string FetchText(const std::string& address, std::chrono::milliseconds timeout, std::size_t maxBytes) {
    using Clock = std::chrono::steady_clock;
    if (timeout.count() <= 0) throw std::invalid_argument(fmt::format("the timeout for {} must be positive", address));
    const std::string_view scheme = std::string_view(address).substr(0, address.find("://"));
    if (!IsAddress(address) || (scheme != "http" && scheme != "https" && scheme != "file"))
        throw std::invalid_argument(fmt::format("\"{}\" is not an http, https or file address", address));

    // Transfers advance on frames; a command line tool has no game loop of its own, and then the
    // web client it makes ends with the fetch, before its engine.
    std::unique_ptr<engine::Engine> own;
    std::optional<engine::Services> services;
    if (!engine::Engine::HasInstance()) {
        own = std::make_unique<engine::Engine>();
        services.emplace();
    }
    engine::Engine& engine = engine::Engine::Instance();

    engine::WebRequestOptions options;
    // Our own deadline below gives up first and says so; libcurl's are only a backstop.
    options.connectTimeout = timeout + std::chrono::seconds(2);
    options.totalTimeout = timeout + std::chrono::seconds(2);
    options.maxBytes = maxBytes;
    options.expect = engine::WebExpect::Text;
    auto request = engine::WebClient::Instance().Start(address, options);
    const auto deadline = Clock::now() + timeout;
    while (!request->IsDone()) {
        if (Clock::now() >= deadline) {
            request->Abort();
            throw FetchError(fmt::format("gave up on {} after {} s without a complete answer", address,
                                         std::chrono::duration<double>(timeout).count()));
        }
        engine.Tick(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const engine::WebResponse& response = request->response();
    if (!response.ok()) throw FetchError(response.error);
    return response.text;
}

std::shared_ptr<const MusicJson> LoadChart(const std::string& fileOrAddress, std::chrono::milliseconds timeout) {
    // The timeout covers the whole load: the fetch, and reading and laying out the chart.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string text =
        IsAddress(fileOrAddress) ? FetchText(fileOrAddress, timeout, kMaxChartBytes) : ReadChartFile(fileOrAddress);
    return LoadChartText(text, fileOrAddress, ChartLoadOptions{.deadline = deadline});
}

}  // namespace lumo::app
