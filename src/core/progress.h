// How long work tells how far it has got: a plain callback the work calls
// every few hundred rows, per table or per page, so a page can show a
// progress dialog and a test can count the calls or stop the work.
#pragma once

#include <cstddef>
#include <functional>

namespace vlx::core {

// Called with the units done so far of `total`; returns false to ask the work
// to stop. Work that cannot stop halfway goes on and ignores the answer.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

// Tells `progress` when there is one; whether the work may go on.
inline bool report_progress(const Progress& progress, std::size_t done, std::size_t total) {
    return !progress || progress(done, total);
}

}  // namespace vlx::core
