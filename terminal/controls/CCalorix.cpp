/*
 * Maps the gauge's scale ends and value to property calls of CControlWrapper. A read that fails
 * gives 0.0, the same as a true zero; LastResult() tells them apart.
 */
#include "CCalorix.h"

double CCalorix::GetLowerEnd() { return GetProperty(kDispidLowerEnd).toDouble(); }
void CCalorix::SetLowerEnd(double value) { SetProperty(kDispidLowerEnd, value); }
double CCalorix::GetUpperEnd() { return GetProperty(kDispidUpperEnd).toDouble(); }
void CCalorix::SetUpperEnd(double value) { SetProperty(kDispidUpperEnd, value); }
double CCalorix::GetValue() { return GetProperty(kDispidValue).toDouble(); }
void CCalorix::SetValue(double value) { SetProperty(kDispidValue, value); }
