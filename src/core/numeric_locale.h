// The C library's numbers stay in the C locale. Qt takes the system locale
// into the C library when the application object is made; from then on
// printf, strtod and every library that formats with them (the workbook
// writer's number cells and column widths) would write "0,25" on a machine
// set to a decimal-comma language. The program's own numbers never go
// through the C locale (std::to_chars, std::from_chars); this is for the
// libraries it does not control.
#pragma once

#include <clocale>
#include <locale.h>

namespace vlx::core {

// Sets the C library's numeric locale to "C" for the whole process; the rest
// of the system locale (characters, collation, messages) stays as Qt set it.
// Called right after the application object is made, before other threads.
void use_c_numbers();

// While one lives, this thread's C library numbers are C's, whatever the
// process locale was set to meanwhile: for a library call that formats with
// printf on a thread of its own.
class CNumbersOnThisThread {
public:
    CNumbersOnThisThread();
    ~CNumbersOnThisThread();
    CNumbersOnThisThread(const CNumbersOnThisThread&) = delete;
    CNumbersOnThisThread& operator=(const CNumbersOnThisThread&) = delete;

private:
    locale_t numbers_ = static_cast<locale_t>(0);
    locale_t before_ = static_cast<locale_t>(0);
};

}  // namespace vlx::core
