/*
 * Sets the C library's numeric locale for the whole process.
 */
#include "ui/NumericLocale.h"

#include <clocale>

namespace plat {
void UseCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
}  // namespace plat
