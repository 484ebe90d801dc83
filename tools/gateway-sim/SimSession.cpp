/*
 * Plays the gateway's side of one connection as a state machine: incoming bytes become lines, and
 * each line is handled by the state the session is in. Answers gather in an output queue that the
 * caller drains, while whispers from simulated users wait in a second queue until Tick finds them
 * due. The session keeps its own presence and copies it to the shared world after a change, where
 * other sessions can find it. Closing leaves the world at once but keeps the queued output, so a
 * last message can still be sent.
 */
#include "tools/gateway-sim/SimSession.h"

#include <algorithm>

namespace vorn::sim {

namespace {

// Sent as it stands, without the number and quotes that Info and Error put around their texts.
const QByteArray floodNotice = "You have been disconnected for flooding.";

QByteArray Info(const QByteArray& text)
{
    return "1018 INFO \"" + text + '"';
}

QByteArray Error(const QByteArray& text)
{
    return "1019 ERROR \"" + text + '"';
}

// Quotes inside the text are not escaped, so a receiver has to take the last quote as the end of
// the text.
QByteArray WhisperLine(QByteArrayView event, const QByteArray& name, const QByteArray& text)
{
    return event.toByteArray() + ' ' + name + " 0000 \"" + text + '"';
}

// Splits at the first blank: the word before it, and in rest all after it.
QByteArray FirstWord(const QByteArray& text, QByteArray* rest = nullptr)
{
    // Removes a single blank: "/w bob hi there" gives "/w" and "bob hi there", and a second call
    // on that rest gives "bob" and "hi there". The rest must not be the same object as text,
    // because it is assigned before the word is cut.
    const qsizetype blank = text.indexOf(' ');
    if (rest != nullptr)
        *rest = blank < 0 ? QByteArray() : text.mid(blank + 1);
    return blank < 0 ? text : text.left(blank);
}

} // namespace

// World and config are held by reference and must outlive the session; the destructor still uses
// the world.
TSimSession::TSimSession(TSimWorld& world, const TSimConfig& config, int id, quint32 seed)
    : world_(world), config_(config), id_(id), random_(seed),
      flood_(config.floodBurst, config.floodInterval)
{}

TSimSession::~TSimSession()
{
    // After Close the name is already free and another session may have taken it, so leaving a
    // second time could remove that one.
    if (state_ == State::Chat)
        world_.Leave(name_);
}

void TSimSession::Log(const QByteArray& text) const
{
    if (!config_.log)
        return;
    // Only the log is cut at 300 bytes; the line itself is sent or handled whole.
    QByteArray shown = text.left(300);
    if (shown.size() < text.size())
        shown += "... (" + QByteArray::number(text.size()) + " bytes)";
    config_.log('[' + QByteArray::number(id_) + "] " + shown);
}

void TSimSession::Send(const QByteArray& line)
{
    Log("-> " + line);
    output_.append(line);
}

// A second call does nothing, so the world is left once. Waiting whispers are dropped, which also
// makes NextDue empty, but output_ stays: callers Send their last line first and then Close.
void TSimSession::Close(const char* why)
{
    if (state_ == State::Closed)
        return;
    if (state_ == State::Chat)
        world_.Leave(name_);
    Log(QByteArray("closing: ") + why);
    state_ = State::Closed;
    scheduled_.clear();
}

void TSimSession::Receive(QByteArrayView bytes, SimTime now)
{
    while (!bytes.isEmpty() && state_ != State::Closed) {
        std::optional<TFramedLine> line;
        // Feed returns how many bytes it used and the loop goes on with the remainder, so one call
        // may yield several lines. Feed must use at least one byte of a non-empty input, or the
        // loop would not end. Bytes left after a line that closes the session are discarded.
        bytes = bytes.sliced(framer_.Feed(bytes, line));
        if (line)
            ReceiveLine(line->text, now);
    }
}

// A successful login takes three lines, such as "c", "demo", "demo", or two with "c" and
// "anonymous". Lines before Chat are neither echoed nor counted by the flood guard.
void TSimSession::ReceiveLine(const QByteArray& line, SimTime now)
{
    if (state_ == State::Closed)
        return;
    // The state is tested before the switch changes it, so the line that answers for the password
    // is replaced in the log.
    Log(state_ == State::Password ? QByteArray("<- (password)") : "<- " + line);
    switch (state_) {
    case State::Hello:
        if (line != "c") {
            Close("the first line was not \"c\"");
        } else if (config_.refuse) {
            Send("Your connection from [127.0.0.1] refused by the gateway.");
            Close("refusing");
        } else {
            Send("Gateway simulator: your account name and password, or anonymous.");
            state_ = State::Account;
        }
        return;
    case State::Account:
        // With anonymous logins off, this word is taken as an ordinary account name and the next
        // line as its password.
        if (config_.anonymous && line == "anonymous") {
            LogIn("Anonymous");
        } else {
            account_ = line;
            state_ = State::Password;
        }
        return;
    case State::Password: {
        // The account name matches in any case but the password must be exact. An unknown name and
        // a wrong password get the same answer.
        const auto found = std::find_if(
            config_.accounts.begin(), config_.accounts.end(),
            [&](const TSimAccount& a) { return a.name.toLower() == account_.toLower(); });
        if (found != config_.accounts.end() && found->password == line) {
            // Passes on the spelling from the configuration: DEMO logs in as demo.
            LogIn(found->name);
        } else {
            Send("Login incorrect");
            Close("login incorrect");
        }
        return;
    }
    case State::Chat:
        Send(line); // the echo comes first, also of the line that floods
        if (!flood_.Allow(now)) {
            Send(floodNotice);
            Close("flooding");
            return;
        }
        // Other text is only echoed; it does not reach the other sessions.
        if (line.startsWith('/'))
            Command(line, now);
        return;
    case State::Closed:
        return;
    }
}

// Join comes first because the world may change the name when it is taken, for instance to demo#2,
// and the replies and later lookups need the name it returned. Update then replaces the bare entry
// made by Join with the full presence.
void TSimSession::LogIn(const QByteArray& name)
{
    name_ = world_.Join(name, this);
    presence_ = TSimUser{name_, "chat", TSimPlace::Channel, "Chat", {}, {}, false};
    world_.Update(presence_);
    state_ = State::Chat;
    Send("2010 NAME " + name_);
    Send("1007 CHANNEL \"Chat\"");
    Send("1001 USER " + name_ + " 0000 [CHAT]");
    Send(Info("Welcome to the gateway simulator. Type /help for its commands."));
}

void TSimSession::Command(const QByteArray& line, SimTime now)
{
    QByteArray argument;
    // Only the command word is lower-cased; the argument keeps its case for names, messages and
    // channels.
    const QByteArray word = FirstWord(line, &argument).toLower();
    if (word == "/whois" || word == "/whereis" || word == "/where")
        Whois(argument);
    else if (word == "/w" || word == "/whisper" || word == "/m" || word == "/msg")
        Whisper(argument, now);
    else if (word == "/away")
        ToggleAway(argument);
    else if (word == "/dnd")
        ToggleDnd(argument);
    else if (word == "/join" || word == "/j")
        Join(argument);
    else if (word == "/stats" || word == "/astat")
        Stats(argument);
    else if (word == "/whoami")
        Whois(name_);
    else if (word == "/help" || word == "/?")
        Help();
    else if (word == "/quit" || word == "/exit" || word == "/logout")
        Close("quit");
    else
        Send(Error("That is not a valid command. Type /help or /? for more info."));
}

void TSimSession::Whois(const QByteArray& argument)
{
    const QByteArray name = FirstWord(argument);
    if (name.isEmpty()) {
        Send(Error("What user do you want information about?"));
        return;
    }
    // Offline users are found as well; WhoisReply turns them into an error line.
    const TSimUser* user = world_.Find(name);
    if (user == nullptr) {
        Send(Error("That user is not logged on."));
        return;
    }
    for (const QByteArray& reply : WhoisReply(*user))
        Send(reply);
}

void TSimSession::Whisper(const QByteArray& argument, SimTime now)
{
    QByteArray text;
    const QByteArray name = FirstWord(argument, &text);
    if (name.isEmpty()) {
        Send(Error("What user do you want to whisper to?"));
        return;
    }
    if (text.isEmpty()) {
        Send(Error("What do you want to say?"));
        return;
    }
    const TSimUser* found = world_.Find(name);
    if (found == nullptr || found->place == TSimPlace::Offline) {
        Send(Error("That user is not logged on."));
        return;
    }
    // A copy, so the steps below do not depend on the entry in the world staying as it is.
    const TSimUser target = *found;
    // Do-not-disturb stops the whisper before it is confirmed or delivered, whereas an away user
    // still receives it and the sender gets the away message in addition.
    if (!target.dndMessage.isEmpty()) {
        Send(Info(target.name + " is refusing messages (" + target.dndMessage + ')'));
        return;
    }
    Send(WhisperLine("1010 WHISPER", target.name, text));
    if (!target.awayMessage.isEmpty())
        Send(Info(target.name + " is away (" + target.awayMessage + ')'));

    if (TSimSession* other = world_.SessionOf(target.name)) {
        // This fills the other session's output queue, so the caller must drain that session too,
        // not just the one that received input. Whispering to oneself gives both lines.
        other->Deliver(WhisperLine("1004 WHISPER", name_, text));
        return;
    }
    if (!target.repliesToWhispers)
        return;
    const QList<QByteArray> replies{"hi!",
                                    "gl hf",
                                    "who is this?",
                                    "brb, in a game",
                                    "He said \"gg\" and left",
                                    "you said: " + text.left(200)};
    std::uniform_int_distribution<qsizetype> which(0, replies.size() - 1);
    // The distribution needs its lower bound not to exceed the upper one; a maximum set below the
    // minimum is raised to it, giving a fixed delay.
    std::uniform_int_distribution<long long> delay(
        config_.replyDelayMin.count(),
        std::max(config_.replyDelayMin.count(), config_.replyDelayMax.count()));
    // Braces evaluate from left to right, so the delay is drawn before the reply, and one seed
    // gives the same sequence for the same input.
    scheduled_.push_back({now + std::chrono::milliseconds(delay(random_)),
                          WhisperLine("1004 WHISPER", target.name, replies[which(random_)])});
    // Tick and NextDue rely on this order. A whisper at 0 ms delayed by 1900 falls due after one
    // at 500 ms delayed by 1000, so arrival order is not enough. Equal times keep the order in
    // which they were added.
    std::stable_sort(scheduled_.begin(), scheduled_.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
}

// A non-empty message is what marks the user as away, hence the default text. The command is a
// plain toggle: giving a message while away ends the state and does not replace the message.
void TSimSession::ToggleAway(const QByteArray& message)
{
    if (presence_.awayMessage.isEmpty()) {
        presence_.awayMessage = message.isEmpty() ? QByteArray("Not available") : message;
        Send(Info("You are now marked as being away."));
    } else {
        presence_.awayMessage.clear();
        Send(Info("You are no longer marked as away."));
    }
    world_.Update(presence_);
}

// Works like ToggleAway on a field of its own, so both can be on together.
void TSimSession::ToggleDnd(const QByteArray& message)
{
    if (presence_.dndMessage.isEmpty()) {
        presence_.dndMessage = message.isEmpty() ? QByteArray("Not available") : message;
        Send(Info("Do Not Disturb mode engaged."));
    } else {
        presence_.dndMessage.clear();
        Send(Info("Do Not Disturb mode cancelled."));
    }
    world_.Update(presence_);
}

void TSimSession::Join(const QByteArray& channel)
{
    if (channel.isEmpty()) {
        Send(Error("What channel do you want to join?"));
        return;
    }
    // The whole argument is the channel name, blanks included. Away and do-not-disturb messages
    // are kept on the move.
    presence_.place = TSimPlace::Channel;
    presence_.where = channel;
    world_.Update(presence_);
    Send("1007 CHANNEL \"" + channel + '"');
    Send("1001 USER " + name_ + " 0000 [CHAT]");
    if (channel.toLower() == "the void")
        return; // where nobody sees anybody
    for (const TSimUser& user : world_.Users()) {
        if (user.place == TSimPlace::Channel && user.where.toLower() == channel.toLower())
            Send("1001 USER " + user.name + " 0000 [" + user.product.toUpper() + ']');
    }
}

void TSimSession::Stats(const QByteArray& argument)
{
    QByteArray rest;
    // "/stats bob star" asks for bob's star record, "/stats bob" uses bob's own product, and
    // "/stats" alone uses the session's name.
    QByteArray name = FirstWord(argument, &rest);
    if (name.isEmpty())
        name = name_;
    const TSimUser* user = world_.Find(name);
    if (user == nullptr) {
        Send(Error("That user does not exist."));
        return;
    }
    QByteArray product = FirstWord(rest).toLower();
    if (product.isEmpty())
        product = user->product;
    for (const QByteArray& reply : StatsReply(*user, product))
        Send(reply);
}

void TSimSession::Help()
{
    for (const QByteArray& text :
         {QByteArray("Commands: /whois NAME, /w NAME TEXT, /away [MESSAGE], /dnd [MESSAGE],"),
          QByteArray("/join CHANNEL, /stats NAME [war3|w3xp|sexp|star|w2bn], /whoami, /quit.")})
        Send(Info(text));
}

void TSimSession::Deliver(const QByteArray& line)
{
    // Queued output is still sent after closing, so without this test a whisper could follow the
    // farewell line.
    if (state_ == State::Chat)
        Send(line);
}

void TSimSession::Tick(SimTime now)
{
    if (state_ != State::Chat)
        return;
    // Finds the first whisper still in the future; the sorting makes everything before it due,
    // including one due exactly now.
    const auto due = std::find_if(scheduled_.begin(), scheduled_.end(),
                                  [&](const Scheduled& s) { return s.due > now; });
    for (auto it = scheduled_.begin(); it != due; ++it)
        Send(it->line);
    scheduled_.erase(scheduled_.begin(), due);
}

std::optional<SimTime> TSimSession::NextDue() const
{
    if (scheduled_.empty())
        return std::nullopt;
    // The front is the earliest, so a caller can wait until then before the next Tick.
    return scheduled_.front().due;
}

// Drains the same queue as TakeOutput, so a line is handed out by just one of them.
QList<QByteArray> TSimSession::TakeLines()
{
    return std::exchange(output_, {});
}

QByteArray TSimSession::TakeOutput()
{
    QByteArray bytes;
    for (const QByteArray& line : std::exchange(output_, {}))
        bytes += line + "\r\n";
    return bytes;
}

} // namespace vorn::sim
