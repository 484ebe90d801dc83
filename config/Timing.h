#pragma once

namespace vorn {

// Every interval the program waits for, in one place, so tests can run the real threads at a
// fraction of real time. The program never changes these.
struct TTimings
{
    int pollIntervalMs = 100000;   // from a poll pass's control marker to the next pass
    int responseTimeoutMs = 10000; // a command sent without a new line received: reconnect
    int trayNoticeMs = 10000;      // how long a user-online notice stays
    int pingPauseMs = 1000;        // between two ping cycles
    int pingTimeoutMs = 5000;      // wait for one echo reply
    int connectTimeoutMs = 30000;  // the lookup and the connect of one connection attempt
    int loginTimeoutMs = 30000;    // from the connection's opening to the login's reply
    // The pause before a new attempt after a failed one or a dropped connection doubles from
    // the first to the longest; a login starts it again from the first.
    int retryFirstMs = 1000;
    int retryMaxMs = 60000;
    // PvPGN's flood quota counts the lines of the last 5 s; the margin covers its whole-second
    // clock and the way there.
    int floodWindowMs = 5500;
    // The send pacing's pauses (3000 + r / 16 ms and so on) are multiplied by this.
    double pacingScale = 1.0;
    // Chat windows that open by themselves, for whispers from names outside the roster: at most
    // this many in any span of autoOpenSpanMs; the others wait in the new-conversations menu.
    // A handful keeps a stranger's greeting in view while a burst from a hostile gateway or
    // thousands of users costs no more than those few windows.
    int autoOpenCount = 3;
    int autoOpenSpanMs = 60000;
};

TTimings Timings();
void SetTimings(const TTimings& t); // tests only, before the threads run

} // namespace vorn
