#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shared/music_json.h"

namespace lumo::app {

inline constexpr std::chrono::seconds kDefaultFetchTimeout{30};

// A document that could not be fetched: refused, unreachable, an HTTP error status, cut short or
// too slow. The message names the address.
class FetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when `text` is written as an address ("scheme://...") rather than a file path.
bool IsAddress(std::string_view text);

// GETs an http, https or file address and returns its text, ticking the running engine (or one of
// its own when none runs) until the answer is complete. Gives up after `timeout` with a FetchError
// naming the address. An address of another scheme, and a timeout that is not positive, throw
// std::invalid_argument. It blocks, so it is for command-line set-up, never for code inside a frame.
std::string FetchText(const std::string& address, std::chrono::milliseconds timeout,
                      std::size_t maxBytes = 64u * 1024u * 1024u);

// A chart from a file or an address, loaded once with its road laid out (LoadChartText); the
// address or path names it in errors. A chart that is fetched but unusable throws ChartError, like
// a bad file; a load that outlasts `timeout` throws ChartTimeout.
std::shared_ptr<const MusicJson> LoadChart(const std::string& fileOrAddress,
                                           std::chrono::milliseconds timeout = kDefaultFetchTimeout);

}  // namespace lumo::app
