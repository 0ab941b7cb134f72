/*
 * The constructor records any old value before changing the variable, and the destructor sets that
 * value back, or unsets the variable if it had none (an empty value counts as set).
 */
#include "tests/support/scoped_env.h"

#include <stdlib.h>

namespace velmora::test {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* previous = getenv(name)) previous_ = previous;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (previous_)
    setenv(name_.c_str(), previous_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace velmora::test
