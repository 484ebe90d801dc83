#pragma once

#include <functional>
#include <utility>

namespace vorn {

// A window of the program's that is made the first time it is needed: one that nobody opens
// costs nothing at start-up, where the program shows only its main window. The maker keeps the
// window (its owner decides when it ends); a window handed over ready-made is used as it is.
template <class T> class TLazyForm
{
public:
    using TMaker = std::function<T*()>;

    void Set(T* form)
    {
        form_ = form;
        maker_ = {};
    }
    void SetMaker(TMaker maker)
    {
        form_ = nullptr;
        maker_ = std::move(maker);
    }

    // The window, made now if it was not; null when there is neither a window nor a maker.
    T* Get()
    {
        if (form_ == nullptr && maker_)
            form_ = std::exchange(maker_, {})();
        return form_;
    }
    // The window if it has been made, without making it.
    T* Made() const { return form_; }

private:
    T* form_ = nullptr;
    TMaker maker_;
};

} // namespace vorn
