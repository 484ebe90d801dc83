#pragma once

#include "platform/Echoer.h"

#include <QString>

namespace vorn {

// The texts of the ping's error boxes; all five are kept so that the table stays whole.
QString PingMessageText(TPingMessage message);
QString PingErrorCaption();

} // namespace vorn
