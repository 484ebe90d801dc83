/*
 * Keeps a history of presence changes as text lines and holds it in memory in packed form.
 * ParseFields reads a line into views, and TPresenceStore::Add gives names and places number ids
 * and appends the change to its user's track as a time difference and a code. State answers from
 * values that Add keeps current, while ChangesOf and LinesSince decode tracks from their start.
 * PresenceLine writes what ParseFields reads, so the escaping, the tokens and the byte classes
 * have to change together.
 */
#include "app/PresenceLog.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <queue>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

// A token's index is the number of its presence, so the order has to follow the enum; the
// assertion checks both ends.
constexpr std::array<QByteArrayView, 5> kTokens = {"off", "on", "away", "dnd", "unk"};
static_assert(int(TPresence::Offline) == 0 && int(TPresence::Unknown) == 4);
// Three bits hold 0 to 7. The place id sits above them in a code, and the masks with 7 further
// down have to match this width.
constexpr std::uint32_t kPresenceBits = 3;

// Blank and line feed separate fields and lines and '%' starts an escape, so none of them may
// stand plain. Bytes from 0x80 up stay as they are.
bool Escaped(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F || c == '%';
}

void AppendEscaped(QByteArray& out, QByteArrayView field)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : field) {
        if (!Escaped(c)) {
            out += c;
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        out += '%';
        // The high half comes first: a blank, 0x20, becomes "%20".
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
}

// Takes upper case only, as AppendEscaped writes it; "%2f" fails the line.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Which bytes end or break a field's plain run: 1 the blank, 2 the escape byte, 3 any other
// byte that must have been escaped.
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
    std::array<std::uint8_t, 256> t{};
    // The bytes marked here have to be the ones Escaped names, or lines written by PresenceLine
    // would not read back.
    for (int b = 0; b < 0x20; ++b)
        t[size_t(b)] = 3;
    t[0x7F] = 3;
    t[' '] = 1;
    t['%'] = 2;
    return t;
}();

std::uint8_t ClassOf(char c)
{
    return kByteClass[static_cast<unsigned char>(c)];
}

// Reads a field from p up to a blank (last: up to end), unescaping into scratch only when it
// holds an escape. Leaves p after the field's blank. False for a byte that should have been
// escaped, a broken escape, or a missing blank.
bool ReadField(const char*& p, const char* end, bool last, std::string& scratch,
               QByteArrayView& field)
{
    const char* start = p;
    // Eight bytes at a time while none of them is a blank, a control, '%' or DEL.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // Sets the high bit of each byte below 0x21; "& ~w" leaves out bytes from 0x80 up. A
        // borrow can also flag the byte above a real hit, but never without one, so the test of
        // the whole block stays right.
        const std::uint64_t below = (w - kOnes * 0x21) & ~w;
        // The XOR turns a '%' into 0, and taking 1 from 0 sets the high bit. The next line does
        // the same for DEL.
        const std::uint64_t percent = ((w ^ (kOnes * '%')) - kOnes) & ~(w ^ (kOnes * '%'));
        const std::uint64_t del = ((w ^ (kOnes * 0x7F)) - kOnes) & ~(w ^ (kOnes * 0x7F));
        if ((below | percent | del) & kHighs)
            break;
        p += 8;
    }
    // Goes byte by byte through the block that had a hit, or through the last bytes when fewer
    // than eight remain.
    while (p < end && ClassOf(*p) == 0)
        ++p;
    if (p == end || *p == ' ') {
        // The last field has to end with the line and any other at a blank; both mismatches fail
        // here.
        if (last == (p != end))
            return false;
        // Without an escape the field is a view into the line itself and nothing is copied.
        field = QByteArrayView(start, p - start);
        if (!last)
            ++p;
        return true;
    }
    if (*p != '%')
        return false;
    // Unescaping never makes a field longer, so the rest of the line is room enough. The buffer
    // only grows and is used again for later lines.
    if (scratch.size() < size_t(end - start))
        scratch.resize(size_t(end - start));
    char* out = scratch.data();
    std::memcpy(out, start, size_t(p - start));
    qsizetype o = p - start;
    while (p < end) {
        const char c = *p;
        const std::uint8_t k = ClassOf(c);
        if (k == 0) {
            out[o++] = c;
            ++p;
        } else if (k == 2) {
            // An escape needs '%' and two digits, so "%4" at the end of the line is refused before
            // p[2] is read.
            if (end - p < 3)
                return false;
            const int hi = HexDigit(p[1]);
            const int lo = HexDigit(p[2]);
            if (hi < 0 || lo < 0)
                return false;
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            out[o++] = char(hi * 16 + lo);
            p += 3;
        } else if (k == 1 && !last) {
            break;
        } else {
            return false;
        }
    }
    if (!last) {
        if (p == end)
            return false;
        ++p;
    }
    // This view points into scratch and holds only until the buffer is next used, so name and
    // place need a buffer each.
    field = QByteArrayView(out, o);
    return true;
}

struct TFields
{
    qint64 time = 0;
    TPresence presence = TPresence::Unknown;
    QByteArrayView name;
    QByteArrayView place;
};

// The views in f point into line or the two buffers, so f must be used before any of them changes.
// On failure f may be partly filled.
bool ParseFields(QByteArrayView line, TFields& f, std::string& nameScratch,
                 std::string& placeScratch)
{
    const char* p = line.data();
    const char* end = p + line.size();
    qint64 t = 0;
    const char* digits = p;
    // At most 12 digits are read (a thirteenth fails the line), so the sum cannot overflow.
    while (p < end && *p >= '0' && *p <= '9' && p - digits <= 12)
        t = t * 10 + (*p++ - '0');
    // Fails without digits, with more than 12 or without the blank; the last test also steps over
    // that blank.
    if (p == digits || p - digits > 12 || p == end || *p++ != ' ')
        return false;
    const char* token = p;
    while (p < end && *p != ' ')
        ++p;
    const QByteArrayView word(token, p - token);
    const auto it = std::find(kTokens.begin(), kTokens.end(), word);
    if (it == kTokens.end() || p == end)
        return false;
    ++p;
    if (!ReadField(p, end, false, nameScratch, f.name) ||
        !ReadField(p, end, true, placeScratch, f.place))
        return false;
    f.time = t;
    f.presence = TPresence(it - kTokens.begin());
    return true;
}

// Seven bits a byte, lowest first, with the high bit set on all but the last: 300 becomes 0xAC
// 0x02.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(std::uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(std::uint8_t(v));
}

// Stops after a byte without the high bit or at the end of the data, and leaves pos where the next
// number begins.
std::uint64_t GetVarint(const std::vector<std::uint8_t>& in, size_t& pos)
{
    std::uint64_t v = 0;
    for (int shift = 0; pos < in.size(); shift += 7) {
        const std::uint8_t b = in[pos++];
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return v;
}

std::string_view View(QByteArrayView v)
{
    return {v.data(), size_t(v.size())};
}

} // namespace

size_t TTransparentHash::operator()(std::string_view s) const noexcept
{
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    // The length goes in first, so "a" and "a" followed by a zero byte start differently although
    // their padded tails are equal.
    std::uint64_t h = s.size() * kMul;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    if (i < s.size()) // an empty view may have no data at all
        std::memcpy(&tail, s.data() + i, s.size() - i);
    h = (h ^ tail) * kMul;
    // Folds the upper half into the lower bits, where the last multiplication has mixed least.
    return size_t(h ^ (h >> 32));
}

QByteArray PresenceLine(const TPresenceChange& c)
{
    // The parser takes digits only, so a negative time is written as 0.
    QByteArray line = QByteArray::number(std::max<qint64>(c.time, 0));
    line += ' ';
    // NewMessage has no token of its own and is written as "unk".
    const TPresence p = c.presence == TPresence::NewMessage ? TPresence::Unknown : c.presence;
    line += kTokens[size_t(p)];
    line += ' ';
    AppendEscaped(line, c.name);
    line += ' ';
    // An empty place leaves the line ending in the blank, which ReadField accepts as an empty last
    // field. Time 50, away, "al b" in "x" gives "50 away al%20b x".
    AppendEscaped(line, c.place);
    line += '\n';
    return line;
}

// The line comes without its line feed, which would fail it as an unescaped control byte.
std::optional<TPresenceChange> ParsePresenceLine(QByteArrayView line)
{
    TFields f;
    std::string nameScratch;
    std::string placeScratch;
    if (!ParseFields(line, f, nameScratch, placeScratch))
        return std::nullopt;
    // The views end with the local buffers, so name and place are copied.
    return TPresenceChange{f.time, f.name.toByteArray(), f.presence, f.place.toByteArray()};
}

// Unknown counts as not logged on, so in Add a change from Online to Unknown ends the session.
bool IsLoggedOn(TPresence p)
{
    return p == TPresence::Online || p == TPresence::Away || p == TPresence::Dnd;
}

// Gives the id of text and adds it when first seen. Ids are positions in texts, so entries there
// must not be removed or moved.
std::uint32_t TPresenceStore::Intern(
    std::vector<std::string>& texts,
    std::unordered_map<std::string, std::uint32_t, TTransparentHash, std::equal_to<>>& index,
    QByteArrayView text)
{
    const std::string_view key = View(text);
    if (const auto it = index.find(key); it != index.end())
        return it->second;
    const auto id = std::uint32_t(texts.size());
    texts.emplace_back(key);
    index.emplace(std::string(key), id);
    return id;
}

void TPresenceStore::Add(qint64 time, QByteArrayView name, TPresence presence, QByteArrayView place)
{
    // Left before Intern, so that the mark does not register the name either.
    if (presence == TPresence::NewMessage)
        return;
    const std::uint32_t n = Intern(names_, nameIndex_, name);
    // Name ids come one after the other, so names_ and tracks_ keep the same indexes; Find relies
    // on it.
    if (n >= tracks_.size()) {
        tracks_.resize(n + 1);
        tracks_[n].name = n;
    }
    TTrack& t = tracks_[n];
    // Place id 3 with presence 2 gives 3 * 8 + 2 = 26; shifting back gives 3, and 26 & 7 gives 2.
    const std::uint32_t code =
        (Intern(places_, placeIndex_, place) << kPresenceBits) | std::uint32_t(presence);
    // Differences are stored unsigned, so time must not fall within a track: a change at 90 after
    // one at 100 is kept as 100.
    const std::int64_t at = std::max<std::int64_t>(time, t.lastTime);
    const bool wasOn = t.any && IsLoggedOn(TPresence(t.lastCode & 7));
    const bool on = IsLoggedOn(presence);
    // Moves between online, away and dnd leave the logon time alone.
    if (on && !wasOn)
        t.loggedOn = at;
    if (!on && wasOn) {
        t.lastSeen = at;
        t.loggedOn = 0;
    }
    // Time difference first, then code: ChangesOf and LinesSince read them back in this order.
    PutVarint(t.bytes, std::uint64_t(at - t.lastTime));
    PutVarint(t.bytes, code);
    t.lastTime = at;
    t.lastCode = code;
    t.any = true;
    ++count_;
    oldest_ = count_ == 1 ? at : std::min<qint64>(oldest_, at);
    newest_ = std::max<qint64>(newest_, at);
}

// The pointer leads into tracks_ and may dangle after an Add that brings a new name.
const TPresenceStore::TTrack* TPresenceStore::Find(QByteArrayView name) const
{
    const auto it = nameIndex_.find(View(name));
    return it == nameIndex_.end() ? nullptr : &tracks_[it->second];
}

TPresenceChange TPresenceStore::Decoded(const TTrack& t, std::int64_t time,
                                        std::uint32_t code) const
{
    const std::string& name = names_[t.name];
    const std::string& place = places_[code >> kPresenceBits];
    return {time, QByteArray(name.data(), qsizetype(name.size())), TPresence(code & 7),
            QByteArray(place.data(), qsizetype(place.size()))};
}

std::optional<TPresenceStore::TState> TPresenceStore::State(QByteArrayView name) const
{
    const TTrack* t = Find(name);
    if (!t || !t->any)
        return std::nullopt;
    const std::string& place = places_[t->lastCode >> kPresenceBits];
    return TState{TPresence(t->lastCode & 7), QByteArray(place.data(), qsizetype(place.size())),
                  t->lastTime, t->loggedOn, t->lastSeen};
}

QList<TPresenceChange> TPresenceStore::ChangesOf(QByteArrayView name, qint64 from) const
{
    QList<TPresenceChange> out;
    const TTrack* t = Find(name);
    if (!t)
        return out;
    // The last change before from is put in front, since it tells the state the period began with:
    // changes at 10, 20 and 30 with from 25 give 20 and 30.
    std::optional<TPresenceChange> before;
    std::int64_t time = 0;
    for (size_t pos = 0; pos < t->bytes.size();) {
        // Each entry holds only the step from the one before, so earlier entries have to be
        // decoded too.
        time += std::int64_t(GetVarint(t->bytes, pos));
        const auto code = std::uint32_t(GetVarint(t->bytes, pos));
        if (time < from)
            before = Decoded(*t, time, code);
        else
            out.append(Decoded(*t, time, code));
    }
    if (before)
        out.prepend(*before);
    return out;
}

// A place in one user's track: the change just decoded, and in pos where the next one begins.
struct TPresenceStore::TCursor
{
    std::int64_t time = 0;
    std::uint32_t code = 0;
    size_t track = 0;
    size_t pos = 0;
};

// Merges the tracks by time. The heap holds at most one change per user, the next to be written,
// so the tracks are never unpacked as a whole. A user without a change from cutoff on gets no
// line.
QByteArray TPresenceStore::LinesSince(qint64 cutoff) const
{
    // Users of the same second in the order of their names, not of their first lines: a
    // compacted log compacts to itself.
    const auto later = [this](const TCursor& a, const TCursor& b) {
        // The queue puts its greatest element on top, so comparing by "later" brings out the
        // earliest change first.
        return a.time != b.time ? a.time > b.time : names_[a.track] > names_[b.track];
    };
    std::priority_queue<TCursor, std::vector<TCursor>, decltype(later)> heads(later);
    const auto advance = [this, &heads](TCursor c, std::int64_t cut) {
        const TTrack& t = tracks_[c.track];
        while (c.pos < t.bytes.size()) {
            c.time += std::int64_t(GetVarint(t.bytes, c.pos));
            c.code = std::uint32_t(GetVarint(t.bytes, c.pos));
            if (c.time >= cut) {
                heads.push(c);
                return;
            }
        }
    };
    for (size_t i = 0; i < tracks_.size(); ++i)
        advance(TCursor{0, 0, i, 0}, cutoff);
    QByteArray out;
    while (!heads.empty()) {
        const TCursor c = heads.top();
        heads.pop();
        out += PresenceLine(Decoded(tracks_[c.track], c.time, c.code));
        // Times in a track never fall, so with c.time as the cut the user's next change always
        // passes, one of the same second included.
        advance(c, c.time);
    }
    return out;
}

QList<QByteArray> TPresenceStore::Names() const
{
    QList<QByteArray> out;
    out.reserve(qsizetype(names_.size()));
    for (const std::string& n : names_)
        out.append(QByteArray(n.data(), qsizetype(n.size())));
    return out;
}

void TPresenceStore::Shrink()
{
    // Gives back the spare room the tracks gained while growing; changes can still be added
    // afterwards.
    for (TTrack& t : tracks_)
        t.bytes.shrink_to_fit();
}

namespace {

// The whole lines of text from start on; gives where the line not yet ended begins.
qsizetype ParseLines(TPresenceLoad& load, QByteArrayView text, qsizetype start,
                     std::string& nameScratch, std::string& placeScratch)
{
    for (qsizetype end; (end = text.indexOf('\n', start)) >= 0; start = end + 1) {
        // Counts unreadable lines too; skipped tells how many of these there were. One damaged
        // line does not stop the rest.
        ++load.lines;
        TFields f;
        if (ParseFields(text.sliced(start, end - start), f, nameScratch, placeScratch))
            load.store.Add(f.time, f.name, f.presence, f.place);
        else
            ++load.skipped;
    }
    return start;
}

} // namespace

TPresenceLoad ParsePresenceLog(QByteArrayView text)
{
    TPresenceLoad load;
    std::string nameScratch;
    std::string placeScratch;
    load.bytes = text.size();
    load.tornTail = ParseLines(load, text, 0, nameScratch, placeScratch) < text.size();
    load.store.Shrink();
    return load;
}

TPresenceLoad LoadPresenceLog(const QString& path, const std::stop_token& stop)
{
    TPresenceLoad load;
    QFile file(path);
    // A file that cannot be opened, a missing one included, gives an empty load.
    if (!file.open(QIODevice::ReadOnly))
        return load;
    constexpr qint64 kChunk = 1 << 20;
    QByteArray buffer;
    std::string nameScratch;
    std::string placeScratch;
    qsizetype start = 0; // of the line not yet ended
    for (;;) {
        // Asked before each chunk. The store then holds only the lines read so far, so cancelled
        // has to be checked before it is used.
        if (stop.stop_requested()) {
            load.cancelled = true;
            return load;
        }
        // Drops the parsed lines and keeps the unfinished one, so a line that spans two chunks is
        // parsed whole once its end has been read.
        buffer.remove(0, start);
        start = 0;
        const qsizetype kept = buffer.size();
        buffer.resize(kept + kChunk);
        const qint64 got = file.read(buffer.data() + kept, kChunk);
        buffer.resize(kept + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0)
            break;
        load.bytes += got;
        start = ParseLines(load, buffer, 0, nameScratch, placeScratch);
    }
    // start is 0 after the loop, so whatever is left in buffer is a line without its line feed.
    load.tornTail = start < buffer.size();
    load.store.Shrink();
    return load;
}

int AppendPresenceLine(const QString& path, const QByteArray& line)
{
    const QByteArray native = QFile::encodeName(path);
    // Reading is needed for the look at the last byte below; O_APPEND puts the write at the end of
    // the file.
    const int fd = ::open(native.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    QByteArray out = line;
    struct stat st = {};
    char last = '\n';
    // When the file ends in a torn line, a line feed goes first, so that the new line is not
    // joined to it. If the byte cannot be read, last keeps its line feed and nothing is added.
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 &&
        last != '\n')
        out.prepend('\n');
    const ssize_t wrote = ::write(fd, out.constData(), size_t(out.size()));
    // errno is taken before close() can change it. A short write is reported as a full disk.
    const int error = wrote < 0 ? errno : wrote != out.size() ? ENOSPC : 0;
    ::close(fd);
    return error;
}

// The new file holds only what the store knows, so a line that was appended to the log but not
// added to the store is lost here.
int CompactPresenceLog(const QString& path, const TPresenceStore& store, qint64 cutoff)
{
    return ReplaceFileAtomically(QFileInfo(path), store.LinesSince(cutoff));
}

} // namespace vorn
