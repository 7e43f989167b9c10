// The test program's own environment, set and unset the same way on every
// system the tests run on.
#pragma once
#include <string>

namespace zelk::test {

void set_variable(const std::string& name, const std::string& value);
void unset_variable(const std::string& name);
// The C library reads TZ again.
void reread_time_zone();

}  // namespace zelk::test
