// The bytes of one gateway session, framed as the connection frames them and taken line by
// line as the receive loop takes them, through the routing and the reply interpreters against a
// small roster. No window, socket or thread: the interpreters are plain functions. An input that
// begins with the PvPGN class byte (0x03) is a PvPGN session: its "/" lines are the commands the
// sender lets go (the reply context), not echoes.
#include "app/Names.h"
#include "app/Roster.h"
#include "app/WhoisReply.h"
#include "conversations/Conversation.h"
#include "conversations/ShownText.h"
#include "formats/CodePage.h"
#include "formats/TextEncoding.h"
#include "gateway/ConsoleLog.h"
#include "gateway/ReceiveState.h"
#include "gateway/TcpLineFramer.h"
#include "replies/Stats.h"
#include "replies/Watch.h"
#include "replies/Whisper.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>

using namespace vorn;

namespace {

class Session
{
public:
    explicit Session(TDialect dialect) : dialect_(dialect)
    {
        for (const char* name : {"alice", "Bob", "zed", "Ünter", "x@Azeroth", "[clan]member"})
            roster_.Append(name);
        // One entry offline, so that a reply can bring it online.
        roster_.SetPresence(0, TPresence::Offline);
    }

    void Line(const QByteArray& line)
    {
        if (dialect_ == TDialect::Pvpgn && line.startsWith('/')) {
            state_.CommandSent(line);
            return;
        }
        // One connection throughout.
        const std::optional<Route> route = state_.Take(line, 1, dialect_);
        if (!route)
            return;
        (void)ConsoleColour(line);
        switch (*route) {
        case Route::Whois: {
            if (state_.Context().command == "/w")
                (void)WhisperFailure(line, dialect_);
            const TWhoisApplied applied =
                ApplyWhoisReply(roster_, line, state_.Context(), false, dialect_);
            Shown(applied.steps.onlineNotice ? applied.row : -1);
            break;
        }
        case Route::Stats: {
            // As the statistics window does: the argument is cut back after the heading.
            const TStatsLine stats = InterpretStatsLine(line, state_.Context().argument, dialect_);
            state_.Context().argument = stats.argument;
            break;
        }
        case Route::Watch:
            if (const std::optional<TWatchNotice> notice = ParseWatchNotice(line)) {
                const int row = roster_.FindEntry(notice->user);
                const TWatchSteps steps = DecideWatch(WhoisFieldsAt(roster_, row), *notice, false);
                if (steps.fields)
                    SetEntryFields(roster_, row, *steps.fields);
                Shown(steps.onlineNotice ? row : -1);
            }
            break;
        case Route::Whisper:
            if (const std::optional<TWhisper> w = ParseWhisper(line)) {
                (void)roster_.FindEntry(w->user);
                (void)ToDisplay(w->text);
                // In every encoding the text goes back to the wire byte for byte, and a cut
                // for the window lands inside the text.
                for (const TTextEncoding e : {TTextEncoding::Cp1252, TTextEncoding::Cp1250,
                                              TTextEncoding::Cp1251, TTextEncoding::Utf8}) {
                    if (EncodeText(DecodeText(w->text, e), e) != w->text)
                        std::abort();
                    const qsizetype at = std::min(w->text.size(), kShownTextBytes);
                    const qsizetype cut = CharacterBoundary(w->text, at, e);
                    if (cut < 0 || cut > at || cut < at - 3)
                        std::abort();
                }
                // What the chat window shows of it: a start of the text within the limit, cut
                // only when it does not fit, the mark saying by how much.
                const TShownText shown = ShownText(w->text);
                if (shown.shown < 0 || shown.cut < 0 || shown.shown + shown.cut != w->text.size() ||
                    shown.shown > kShownTextBytes ||
                    (shown.cut > 0) != (w->text.size() > kShownTextBytes) ||
                    TextCutMark(shown.cut).isEmpty() != (shown.cut == 0))
                    std::abort();
                // The text typed back in the window, cut as the sender would cut it: no line
                // longer than the limit, or than the prefix and one character when the name
                // leaves no more room.
                const qsizetype prefix = qsizetype(sizeof "/w ") + w->user.size();
                for (const QByteArray& part : SplitWhisper(w->user, w->text, kPvpgnWhisperLine))
                    if (part.size() > std::max<qsizetype>(kPvpgnWhisperLine, prefix + 1))
                        std::abort();
                Converse(*w);
            }
            break;
        default:
            break;
        }
    }

    // What the roster tip and the tray notice would show.
    void Shown(int row)
    {
        for (int i = 0; i < roster_.Count(); ++i)
            (void)ToDisplay(UserListInfoTip(roster_.At(i)));
        if (row >= 0)
            (void)ToDisplay(roster_.At(row).name);
    }

private:
    // The whisper kept as data in its user's waiting conversation, as the chat windows keep
    // one no window shows; a new conversation asks the allowance whether its window may open by
    // itself. Every line is a second on the clock here: never more openings than the allowance
    // in any of its spans.
    void Converse(const TWhisper& w)
    {
        clockMs_ += 1000;
        const QByteArray key = ChatWindowName(w.user);
        auto [it, isNew] = waiting_.try_emplace(key);
        TConversation& c = it->second;
        if (isNew) {
            c.user = w.user;
            if (allowance_.Take(clockMs_))
                opened_.push_back(clockMs_);
            else
                c.listed = true;
        }
        const int before = c.Whispers();
        c.entries.append({TConversationEntry::Kind::Whisper, w.user, w.text,
                          w.kind == WhisperKind::Received, QDateTime()});
        if (c.Whispers() != before + 1)
            std::abort();
        while (!opened_.empty() && clockMs_ - opened_.front() >= kSpanMs)
            opened_.pop_front();
        if (opened_.size() > std::size_t(kOpenings))
            std::abort();
    }

    static constexpr int kOpenings = 3;
    static constexpr qint64 kSpanMs = 60000;
    TOpenAllowance allowance_{kOpenings, kSpanMs};
    std::map<QByteArray, TConversation> waiting_;
    std::deque<qint64> opened_;
    qint64 clockMs_ = 0;
    TDialect dialect_;
    TRosterModel roster_;
    TReceiveState state_;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Session session(size > 0 && data[0] == 0x03 ? TDialect::Pvpgn : TDialect::Classic);
    TTcpLineFramer framer;
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArrayView rest = input;
    // Lines that were not cut to the cap, put back together with their CR LF, are the input.
    QByteArray joined;
    bool truncated = false;
    while (!rest.isEmpty()) {
        std::optional<TFramedLine> line;
        rest = rest.sliced(framer.Feed(rest, line));
        if (line) {
            truncated = truncated || line->truncated;
            joined += line->text + "\r\n";
            session.Line(line->text);
        }
    }
    // End of stream: what was gathered, then the empty line every later read gives.
    const TFramedLine last = framer.Finish();
    joined += last.text;
    session.Line(last.text);
    session.Line(QByteArray());
    if (!truncated && !last.truncated && joined != input)
        std::abort();
    return 0;
}
