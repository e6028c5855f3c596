#include "core/numeric_locale.h"

namespace vlx::core {

void use_c_numbers() { std::setlocale(LC_NUMERIC, "C"); }

CNumbersOnThisThread::CNumbersOnThisThread() {
    // The thread's locale as it stands, its numbers replaced by C's.
    const locale_t current = duplocale(uselocale(static_cast<locale_t>(0)));
    if (current == static_cast<locale_t>(0)) return;
    numbers_ = newlocale(LC_NUMERIC_MASK, "C", current);
    if (numbers_ == static_cast<locale_t>(0)) {
        freelocale(current);
        return;
    }
    before_ = uselocale(numbers_);
}

CNumbersOnThisThread::~CNumbersOnThisThread() {
    if (numbers_ == static_cast<locale_t>(0)) return;
    uselocale(before_);
    freelocale(numbers_);
}

}  // namespace vlx::core
