#pragma once

#include <thread>

namespace vorn {

// Reads the system's fonts on a thread of its own, so that fontconfig's set-up and the font
// database (a good part of start-up, paid by the first window that measures text) overlap the
// work done before the main window first needs a font. QFontDatabase is thread-safe: the
// window thread that needs it first waits for the database under the font database's lock and
// finds it filled. Make it right after the application object; it waits for the thread when it
// ends, so it must end before the application object does.
class TFontWarmUp
{
public:
    TFontWarmUp();
    ~TFontWarmUp();
    TFontWarmUp(const TFontWarmUp&) = delete;
    TFontWarmUp& operator=(const TFontWarmUp&) = delete;

private:
    std::thread thread_;
};

} // namespace vorn
