#pragma once

#include "config/Settings.h"

#include <ostream>

namespace vorn {

// How GoogleTest shows a settings record in a failure message (found by argument lookup).
void PrintTo(const TSettings& s, std::ostream* os);

} // namespace vorn
