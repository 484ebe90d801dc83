#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vorn {

// How gateway text is turned into characters where it is shown, and back where it is typed. The
// single-byte pages are bijections between the 256 bytes and 256 characters: a byte the page
// leaves unassigned is the C1 control of the same number. In UTF-8 a byte that is no part of a
// valid sequence is the private-use character U+F700 + byte (U+F780..U+F7FF), and a valid
// sequence for one of those characters counts as invalid bytes, so that every byte string
// survives the round trip; those characters are no letters anyone types, and a byte taken for
// its Windows-1252 letter could not be told from the same letter sent in UTF-8.
enum class TTextEncoding
{
    Cp1252,
    Cp1250,
    Cp1251,
    Utf8
};

QString DecodeText(QByteArrayView bytes, TTextEncoding encoding);

// The inverse of DecodeText. A character the encoding cannot carry becomes '?' (a character
// beyond the first plane one '?').
QByteArray EncodeText(QStringView text, TTextEncoding encoding);

// The characters of text that EncodeText would turn into '?', each once, in the order they
// first come. UTF-8 leaves out only a surrogate without its other half.
QString UncarriedCharacters(QStringView text, TTextEncoding encoding);

// Names without regard to letter case: the single-byte pages fold as Windows-1252 does (its
// capitals are those of 1251's Cyrillic and, but for a few, of 1250's letters, at the same
// bytes); UTF-8 folds ASCII alone, since a folded byte of a longer sequence would make another
// character of it. The length never changes.
QByteArray LowerBytes(QByteArrayView bytes, TTextEncoding encoding);
bool EqualLowered(QByteArrayView a, QByteArrayView b, TTextEncoding encoding);

// The largest length <= at that does not end inside a character: a UTF-8 sequence is cut
// before it, never through it. at is within [0, bytes.size()].
qsizetype CharacterBoundary(QByteArrayView bytes, qsizetype at, TTextEncoding encoding);

} // namespace vorn
