#pragma once

#include <functional>

namespace desk::testkit {

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int ms = 3000);

} // namespace desk::testkit
