/*
 * Keeps a list of functions, each held once however often it is registered, and calls them in the
 * order they were first registered.
 */
#include "core/process_state.h"

#include <algorithm>
#include <vector>

namespace vlx::core {
namespace {
std::vector<void (*)()>& resets() {
    static std::vector<void (*)()> list;
    return list;
}
}  // namespace

void register_reset(void (*reset)()) {
    auto& list = resets();
    if (std::find(list.begin(), list.end(), reset) == list.end()) list.push_back(reset);
}

void reset_process_state() {
    for (auto* reset : resets()) reset();
}

}  // namespace vlx::core
