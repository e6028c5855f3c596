// Files written whole: the new text or the old one, and the asked-for mode
// from the first byte on.
#include "core/atomic_file.h"

#include <QFile>
#include <gtest/gtest.h>

#include "support/workdir.h"

namespace vlx::core {
namespace {

class AtomicFileTest : public vlx::test::WorkdirTest {};

TEST_F(AtomicFileTest, ReplacesWholeAndKeepsOwnerOnlyMode) {
    workdir_->write("settings.ini", "old");
    QFile::setPermissions("settings.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const auto owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    EXPECT_EQ(write_file_atomically("settings.ini", "new text", owner_only), std::nullopt);
    EXPECT_EQ(workdir_->read("settings.ini"), "new text");
    const auto owner_group_other = QFileDevice::Permissions(0xF0FF);  // without the current user's copy of the owner bits
    EXPECT_EQ(QFile::permissions("settings.ini") & owner_group_other, owner_only);
}

TEST_F(AtomicFileTest, FailureLeavesTheOldFileAndSaysWhy) {
    workdir_->write("kept.json", "old");
    const auto error = write_file_atomically("no_such_folder/kept.json", "new");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    EXPECT_EQ(workdir_->read("kept.json"), "old");
}

}  // namespace
}  // namespace vlx::core
