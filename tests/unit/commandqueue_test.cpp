#include "gateway/CommandQueue.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

QList<QByteArray> Texts(const TCommandQueue& queue)
{
    QList<QByteArray> out;
    for (int i = 0; i < queue.Count(); ++i)
        out.append(queue.At(i).text);
    return out;
}

} // namespace

// Insertions go to the head, appends to the tail, and the console's view sees each row.
TEST(CommandQueue, InsertGoesToTheHeadAndAppendToTheTail)
{
    TCommandQueue queue;
    QSignalSpy added(&queue, &TCommandQueue::commandAdded);
    EXPECT_FALSE(queue.Head().has_value());
    queue.AppendCommand("/whois a", CommandKind::Program);
    queue.AppendCommand(kControlMarker, CommandKind::Control);
    queue.InsertCommand("/away", CommandKind::Program);
    queue.InsertCommand("/join The Void", CommandKind::Program);
    EXPECT_EQ(Texts(queue),
              (QList<QByteArray>{"/join The Void", "/away", "/whois a", kControlMarker}));
    EXPECT_EQ(queue.Head()->text, "/join The Void");
    EXPECT_EQ(queue.At(3).kind, CommandKind::Control);
    EXPECT_EQ(added.count(), 4);
    EXPECT_EQ(queue.rowCount(), 4);
    EXPECT_EQ(queue.data(queue.index(2), Qt::DisplayRole).toString(), "/whois a");
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
}

// The sender removes the entry it took, wherever it stands by the time the line has gone out
// (an insertion at the head meanwhile), and never another entry with the same text.
TEST(CommandQueue, TheSentEntryIsRemovedWhereverItStands)
{
    TCommandQueue queue;
    queue.AppendCommand("/whois a", CommandKind::Program);
    queue.AppendCommand("/whois a", CommandKind::Program);
    const std::uint64_t taken = queue.Head()->id;
    EXPECT_NE(queue.At(1).id, taken);
    queue.InsertCommand("/dnd", CommandKind::Program);
    ASSERT_TRUE(queue.RemoveSentCommand(taken));
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.At(0).text, "/dnd");
    EXPECT_EQ(queue.At(1).text, "/whois a");
    EXPECT_NE(queue.At(1).id, taken) << "the second copy stays";
    EXPECT_FALSE(queue.RemoveSentCommand(taken)) << "gone already";

    // Emptied meanwhile (the roster reset of an Offline): nothing to remove.
    const std::uint64_t head = queue.Head()->id;
    queue.Clear();
    EXPECT_FALSE(queue.RemoveSentCommand(head));
    queue.AppendCommand("/dnd", CommandKind::Program);
    EXPECT_NE(queue.Head()->id, head) << "ids are not used again";
}
