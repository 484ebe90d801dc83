#pragma once

#include <QMenu>

namespace vorn {

class TChatWindows;

// "New conversations (N)": the conversations waiting to be chosen, one item "NAME (whispers)"
// each, in the order they began; choosing one shows its window. Hidden while none waits. The
// items are made as the menu is about to show, at most kItems of them and a last "… and N
// more", so that thousands waiting cost a count in the title and nothing else.
class TConversationsMenu : public QMenu
{
    Q_OBJECT
public:
    static constexpr int kItems = 200;

    TConversationsMenu(TChatWindows& windows, QWidget* parent);

    // The items, as showing the menu makes them.
    void Fill();

private:
    void ShowCount();

    TChatWindows& windows_;
};

} // namespace vorn
