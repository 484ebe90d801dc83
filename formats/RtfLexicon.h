#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn {

// The control words the rich-text readers act on.
enum class RtfWord : std::uint8_t
{
    Ansi,
    Ansicpg,
    Bold,
    Bin,
    Blue,
    Bullet,
    Cell,
    Cf,
    Colortbl,
    Cpg,
    Deff,
    Emdash,
    Emspace,
    Endash,
    Enspace,
    Font,
    Fcharset,
    Fonttbl,
    Fs,
    Green,
    Ldblquote,
    Li,
    Line,
    Lquote,
    Ltrmark,
    Par,
    Pard,
    Plain,
    Qmspace,
    Rdblquote,
    Red,
    Rquote,
    Rtlmark,
    Skip, // a destination whose content is not text
    Tab,
    Unicode,
    UnicodeSkip,
    Zwj,
    Zwnj,
};

// The word of a control word's name; none for a word the readers ignore.
std::optional<RtfWord> FindRtfWord(std::string_view name);

// The character a control word stands for in the text (\\tab, \\line, \\bullet, ...); 0 for
// a word that is no character.
char16_t RtfWordCharacter(RtfWord word);

// The Windows code page of an \\fcharset; 0 for the document's own.
int CodePageOfCharset(int charset);

// Characters that would break the text document's structure or mean nothing in it, replaced.
char16_t SanitisedRtfCharacter(char16_t ch);

} // namespace vorn
