/*
 * Prints a settings record as name=value pairs in braces; text goes through toStdString, as
 * std::ostream cannot take Qt strings.
 */
#include "support/SettingsPrinter.h"

namespace vorn {

void PrintTo(const TSettings& s, std::ostream* os)
{
    *os << "{Minimize=" << s.Minimize << " OfficeXP=" << s.OfficeXP << " Sounds=" << s.Sounds
        << " Notifications=" << s.Notifications << " Gateway=" << s.Gateway.toStdString()
        << " Force=" << s.Force << " Anonymous=" << s.Anonymous << " User=" << s.User.toStdString()
        << " Password=" << s.Password.toStdString() << "}";
}

} // namespace vorn
