// Portable: built into the Windows test program too (tests/windows.cmake).
#include "support/environment_variable.h"

#include <cstdlib>
#include <ctime>

namespace zelk::test {

#ifdef _WIN32
void set_variable(const std::string& name, const std::string& value) { ::_putenv_s(name.c_str(), value.c_str()); }
// An empty value removes the variable on Windows.
void unset_variable(const std::string& name) { ::_putenv_s(name.c_str(), ""); }
void reread_time_zone() { ::_tzset(); }
#else
void set_variable(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void unset_variable(const std::string& name) { ::unsetenv(name.c_str()); }
void reread_time_zone() { ::tzset(); }
#endif

}  // namespace zelk::test
