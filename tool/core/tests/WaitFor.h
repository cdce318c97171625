#pragma once

#include <functional>

namespace brindle {

// Runs the event loop until `condition` holds or `ms` pass; false on time-out.
bool waitFor(const std::function<bool()>& condition, int ms = 5000);

} // namespace brindle
