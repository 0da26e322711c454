#pragma once
// Qt sets the C library's numeric locale from the environment when it creates the application;
// the programs call this right after, so atof/sprintf keep using '.' as decimal point.
namespace plat {
void UseCNumericLocale();
}  // namespace plat
