#pragma once
// The test binary doubles as the child program of these tests: started with KELVAST_PROCESS_CHILD
// set, it does the one job named there before main and ends.
//   report:<fifo>   writes "<cwd>\n<arg1>|<arg2>...\n<fd> <fd>...\n" into the FIFO
//   second:<name>   exits 10 when a SingleInstance of that name finds a first instance, 11 otherwise
#include <string>

constexpr char kChildModeVar[] = "KELVAST_PROCESS_CHILD";
constexpr int kChildFoundFirst = 10;
constexpr int kChildWasFirst = 11;

// The test binary's own path.
std::string SelfPath();
