#pragma once

#include <span>

#include "runner/listener.hpp"

namespace runner {

// The listener factories registered so far, in the order of registration.
// Registrations happen before main; the list is read when a run starts.
std::span<const ListenerFactory> registered_listeners();

}  // namespace runner
