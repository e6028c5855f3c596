// What tests record of long work's progress: every count it reported, in
// order, with the last total; and a callback that stops the work at a count.
#pragma once

#include <cstddef>
#include <vector>

#include "core/progress.h"

namespace vlx::test {

struct ProgressSeen {
    std::vector<std::size_t> done;
    std::size_t total = 0;

    // Records each report and lets the work go on.
    core::Progress recorder() {
        return [this](std::size_t d, std::size_t t) {
            done.push_back(d);
            total = t;
            return true;
        };
    }
};

// Lets the work go on until it reports `stop` done.
inline core::Progress stop_at(std::size_t stop) {
    return [stop](std::size_t done, std::size_t) { return done < stop; };
}

}  // namespace vlx::test
