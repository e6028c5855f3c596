// The module lock and its password in the configuration.
#include <gtest/gtest.h>

#include "accounting/accounting_lock.h"
#include "core/config_manager.h"
#include "support/workdir.h"

namespace lock = vlx::accounting::lock;
using vlx::core::get_config;
using vlx::core::reset_config;

namespace {

class AccountingLockTest : public vlx::test::WorkdirTest {};

TEST_F(AccountingLockTest, WithoutPasswordAnyEntryOrNoneUnlocks) {
    EXPECT_FALSE(lock::stored_password());
    lock::ModuleLock m;
    EXPECT_FALSE(m.is_unlocked());
    m.open();
    m.lock();
    // With nothing stored, the entry is not compared with anything, so the empty one opens the
    // lock too. Locking again at the start of each round keeps one entry's success from counting
    // for the next.
    for (const char* entry : {"", "anything", "1234"}) {
        m.lock();
        EXPECT_TRUE(m.try_unlock(entry, lock::stored_password())) << entry;
        EXPECT_TRUE(m.is_unlocked());
    }
}

TEST_F(AccountingLockTest, SetPasswordIsKeptAsHashAndOnlyItUnlocks) {
    auto made = lock::new_password("knjige 2024!", "knjige 2024!");
    ASSERT_TRUE(made.ok());
    // The result has three outcomes: an error when the entries differ, a value holding a hash to
    // store, and a value holding nothing, which means the password is to be cleared.
    ASSERT_TRUE(made.value().has_value());
    ASSERT_TRUE(lock::store_password(*made.value()).ok());

    const std::string file = workdir_->read("config.ini");
    EXPECT_EQ(file.find("knjige 2024!"), std::string::npos);
    EXPECT_NE(file.find("accounting_password = pbkdf2_sha256$"), std::string::npos) << file;

    reset_config();  // read back from the file, as the next start would
    const auto stored = lock::stored_password();
    ASSERT_TRUE(stored);
    lock::ModuleLock m;
    // The near misses are no entry, the last character left out and the case changed. A refused
    // entry must also leave the lock closed, so both are checked.
    for (const char* wrong : {"", "knjige 2024", "KNJIGE 2024!", "1234"}) {
        EXPECT_FALSE(m.try_unlock(wrong, stored)) << wrong;
        EXPECT_FALSE(m.is_unlocked());
    }
    EXPECT_TRUE(m.try_unlock("knjige 2024!", stored));
    EXPECT_TRUE(m.is_unlocked());
}

TEST_F(AccountingLockTest, EntriesThatDifferAreRefusedAndBothEmptyClears) {
    const auto differ = lock::new_password("abc", "abd");
    ASSERT_FALSE(differ.ok());
    EXPECT_EQ(differ.error().key, "sifre_se_ne_poklapaju");

    ASSERT_TRUE(lock::store_password(*lock::new_password("x", "x").value()).ok());
    ASSERT_TRUE(lock::stored_password());
    const auto cleared = lock::new_password("", "");
    ASSERT_TRUE(cleared.ok());
    EXPECT_FALSE(cleared.value().has_value());
    // Storing nothing takes the key itself out of the file instead of leaving it with an empty
    // value, which the search for its name below confirms.
    ASSERT_TRUE(lock::store_password(std::nullopt).ok());
    reset_config();
    EXPECT_FALSE(lock::stored_password());
    EXPECT_EQ(workdir_->read("config.ini").find("accounting_password"), std::string::npos);
}

TEST_F(AccountingLockTest, ValueThatIsNoHashUnlocksNothing) {
    // Clear text or a damaged hash in the file: fail closed.
    for (const char* value : {"tajna", "pbkdf2_sha256$1$zz$00"}) {
        // The first check offers the stored text itself, which a plain comparison would accept.
        // The second makes sure that an unusable value is not treated like a missing password,
        // where the empty entry would unlock.
        get_config().set("SECURITY", "accounting_password", value);
        EXPECT_FALSE(lock::accepts(value, lock::stored_password())) << value;
        EXPECT_FALSE(lock::accepts("", lock::stored_password())) << value;
    }
}

TEST_F(AccountingLockTest, FailedWriteKeepsThePasswordBefore) {
    ASSERT_TRUE(lock::store_password(*lock::new_password("old", "old").value()).ok());
    const auto before = lock::stored_password();
    // A folder where the file should be: the write fails.
    workdir_->write("config.ini", "");
    // The file has to go first, since mkdir fails while its name is taken.
    QDir(workdir_->path()).remove("config.ini");
    QDir(workdir_->path()).mkdir("config.ini");
    const auto status = lock::store_password(*lock::new_password("new", "new").value());
    EXPECT_FALSE(status.ok());
    // There is no reset_config() here, so this reads the configuration in memory: after the failed
    // write it must still hold the old hash, not the new one.
    EXPECT_EQ(lock::stored_password(), before);
    EXPECT_TRUE(lock::accepts("old", lock::stored_password()));
}

}  // namespace
