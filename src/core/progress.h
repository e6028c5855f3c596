// How long work tells how far it has got: a plain callback the work calls
// every few hundred rows, per table or per page, so a page can show a
// progress dialog and a test can count the calls or stop the work.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <utility>

#include "core/result.h"

namespace vlx::core {

// Called with the units done so far of `total`; returns false to ask the work
// to stop. Work that cannot stop halfway goes on and ignores the answer.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

// Tells `progress` when there is one; whether the work may go on.
inline bool report_progress(const Progress& progress, std::size_t done, std::size_t total) {
    return !progress || progress(done, total);
}

// A part of some work's progress: the part's own count, from 0 to its
// total, told to `whole` as the units from `from` to `to` of `units`.
inline Progress progress_part(const Progress& whole, std::size_t from, std::size_t to, std::size_t units) {
    if (!whole) return {};
    return [whole, from, to, units](std::size_t done, std::size_t total) {
        const std::size_t at = total == 0 ? from : from + (to - from) * std::min(done, total) / total;
        return whole(at, units);
    };
}

// How often a step that cannot tell how far it has got says that it still
// runs.
inline constexpr std::chrono::milliseconds STILL_RUNNING_EVERY{100};

// Runs `work`, one step that cannot tell how far it has got (a library call
// that packs a file, a commit), on a thread of its own while this thread
// calls `tick` once it has begun and then every STILL_RUNNING_EVERY until it
// ends, so the window's progress goes on meanwhile. Gives what `work`
// gives, or throws what it threw. `work` must touch nothing this thread
// uses meanwhile.
template <class Work, class Tick>
decltype(auto) run_telling(Work&& work, Tick&& tick) {
    auto running = std::async(std::launch::async, std::forward<Work>(work));
    tick();
    while (running.wait_for(STILL_RUNNING_EVERY) != std::future_status::ready) tick();
    return running.get();
}

// Rows written between two reports of an export or an import.
inline constexpr std::size_t PROGRESS_ROWS = 500;

// The refusal of an export stopped through its progress: no file was written.
inline Failure export_canceled() {
    return Failure{"izvoz_otkazan", Json::object(), "The export was cancelled; no file was written"};
}

}  // namespace vlx::core
