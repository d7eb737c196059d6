#include "runner/report/listener_registry.hpp"

#include <vector>

namespace runner {

namespace {

// Built on first use, so that a registration in any static initialiser finds
// it whatever the order the source files are initialised in.
std::vector<ListenerFactory>& factories() {
  static std::vector<ListenerFactory> list;
  return list;
}

}  // namespace

ListenerRegistration::ListenerRegistration(ListenerFactory make) { factories().push_back(make); }

std::span<const ListenerFactory> registered_listeners() { return factories(); }

}  // namespace runner
