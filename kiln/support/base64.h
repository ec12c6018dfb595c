#pragma once
// Base64 decoding (RFC 4648 standard alphabet) of data embedded in resource files.

namespace kiln
{

// Decodes `inLength` bytes of base64 text. Characters outside the alphabet (line breaks,
// spaces) are skipped; the first "=" ends the text, and the padding may be left out: a last
// group of two or three characters gives one or two bytes either way. Returns the number of
// decoded bytes in *out, a new[] array the caller frees with delete[]. A lone character left at
// the end of text without "=" is dropped; a lone character before "=" fails the whole call: 0
// and a null output. Text that decodes to nothing also gives 0 and a null output.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

} // namespace kiln
