// How long work tells how far it has got: a plain callback the work calls
// every few hundred rows, per table or per page, so a page can show a
// progress dialog and a test can count the calls or stop the work.
#pragma once

#include <cstddef>
#include <functional>

#include "core/result.h"

namespace vlx::core {

// Called with the units done so far of `total`; returns false to ask the work
// to stop. Work that cannot stop halfway goes on and ignores the answer.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

// Tells `progress` when there is one; whether the work may go on.
inline bool report_progress(const Progress& progress, std::size_t done, std::size_t total) {
    return !progress || progress(done, total);
}

// Rows written between two reports of an export or an import.
inline constexpr std::size_t PROGRESS_ROWS = 500;

// The refusal of an export stopped through its progress: no file was written.
inline Failure export_canceled() {
    return Failure{"izvoz_otkazan", Json::object(), "The export was cancelled; no file was written"};
}

}  // namespace vlx::core
