// An owner of the data sets holding sets a test writes out literally, for
// operations computed over them as the window's owner would hand them:
// the sets are stored in the working folder first and read from there.
// ScratchFolder gives a test without a working folder one of its own.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/process_state.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "support/workdir.h"

namespace vlx::test {

class HeldSets {
public:
    using Sets = std::vector<std::pair<core::DataSetId, Json>>;

    // Stores each set in the current working folder and reads them all.
    explicit HeldSets(const Sets& sets) : owner_(std::make_unique<core::SetsOwner>()) {
        std::vector<core::DataSetId> ids;
        for (const auto& [id, value] : sets) {
            Json stored = value;
            EXPECT_TRUE(core::save_set(id, stored).ok()) << core::table_name(id);
            ids.push_back(id);
        }
        owner_->load(ids);
    }

    operator const core::Held&() const { return *owner_; }  // NOLINT(google-explicit-constructor)
    const core::Held& held() const { return *owner_; }
    core::SetsOwner& owner() { return *owner_; }

private:
    std::unique_ptr<core::SetsOwner> owner_;
};

// A fresh working folder for as long as it lives, the process singletons
// dropped on the way in and out.
class ScratchFolder {
public:
    ScratchFolder() {
        core::reset_process_state();
        dir_ = std::make_unique<TempWorkdir>();
    }
    ~ScratchFolder() {
        core::reset_process_state();
        dir_.reset();
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::unique_ptr<TempWorkdir> dir_;
};

}  // namespace vlx::test
