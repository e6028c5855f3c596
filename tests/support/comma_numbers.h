// The C library's numbers in a decimal-comma locale for as long as one lives,
// as they stand in a program that never puts them back to C on a Serbian or
// German machine: printf writes "0,25" and strtod stops at the point. What
// the program writes or reads meanwhile must not change.
#pragma once

#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace vlx::test {

class CommaNumbers {
public:
    CommaNumbers() {
        for (const char* name : {"sr_RS.UTF-8", "de_DE.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name) && std::string(std::localeconv()->decimal_point) == ",") {
                set_ = true;
                return;
            }
        }
        // scripts/setup.sh makes both locales; a case that cannot set one
        // would pass without showing anything.
        ADD_FAILURE() << "no locale with a decimal comma is installed (sr_RS.UTF-8 or de_DE.UTF-8): "
                         "run scripts/setup.sh --packages as root";
    }
    // Back to the C numbers the program runs with.
    ~CommaNumbers() { std::setlocale(LC_NUMERIC, "C"); }
    CommaNumbers(const CommaNumbers&) = delete;
    CommaNumbers& operator=(const CommaNumbers&) = delete;

    bool set() const { return set_; }

private:
    bool set_ = false;
};

}  // namespace vlx::test
