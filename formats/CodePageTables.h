#pragma once

namespace vorn {

// The Windows single-byte code pages 874 and 1250 to 1258, for text that other programs wrote
// (rich text in a font's character set). Bytes below 0x80 are ASCII in all of them. A byte that a
// code page leaves unassigned decodes to the character of the same number (the C1 controls in
// 0x80-0x9F), so decoding never fails and never loses a byte.
bool IsSupportedCodePage(int codePage);

// The character of a byte; an unsupported code page decodes as 1252.
char16_t DecodeCodePageByte(int codePage, unsigned char byte);

// The byte that stands for ch, or -1 where the code page has none. The stand-ins for unassigned
// bytes count as none: another program's reader may reject those bytes.
int EncodeCodePageChar(int codePage, char16_t ch);

} // namespace vorn
