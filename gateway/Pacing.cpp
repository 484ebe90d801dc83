/*
 * Chooses between a short and a long pause, restarting the burst count after a long one.
 */
#include "gateway/Pacing.h"

namespace vorn {

int PauseAfterCommandMs(int& burst, int r1, int r2)
{
    // r1 / 10922 runs from 0 to 3 and reaches 3 only for 32766 and 32767, so a threshold of 5 is
    // rare.
    const int threshold = r1 / 10922 + 2;
    if (burst <= threshold)
        return 3000 + r2 / 16;
    burst = 0;
    return 6000 + r2 / 16;
}

} // namespace vorn
