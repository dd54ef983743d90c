#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vlrp
{
// Numbers in a saved state, read by readers defined for every text a host may hand
// over: the framework's own number readers overflow a signed int on a long
// exponent ("1e" and a hundred digits) or on the most negative integer.

// The text as one number with optional white space around it, read step for step
// as the framework's reader has always read the numbers states hold ("500", "-35",
// " 12.5 ", "1e3", "+2", ".5"): the very same double for every text it reads
// without overflowing. Anything else (no number, text after it) is no number.
// "nan" and "inf" read as themselves; a number too large for a double reads as
// infinity, one too small as zero, however long its exponent.
std::optional<double> readStateNumber (const juce::String& text);

// The leading integer of the text, as the framework reads an attribute as int:
// white space, an optional sign, digits, and whatever follows ignored ("812px" is
// 812, "px" is 0). An integer an int cannot hold reads as 0 (the framework's reading
// of one is undefined).
int readStateInteger (const juce::String& text);
} // namespace vlrp
