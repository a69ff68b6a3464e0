// The test packages report their modules' initialisation and finalisation to the test program,
// which defines and exports this function; the loader resolves it when a package is loaded.
#pragma once

extern "C" void TestPackageLog(const char* line);
