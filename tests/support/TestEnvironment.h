#pragma once
// Per-run test environment: a private XDG_CONFIG_HOME so no run leaves state for the next, and an
// offscreen Qt platform unless the caller chose one.
namespace kelvast_test {
void PrepareEnvironment();
void CleanUpEnvironment();
}  // namespace kelvast_test
