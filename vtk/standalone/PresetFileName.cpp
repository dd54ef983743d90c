#include "PresetFileName.h"

namespace vtk::standalone
{
namespace
{
    bool isForbiddenInFileName (juce::juce_wchar c)
    {
        return c < 32 || c == 127 || juce::String ("<>:\"/\\|?*").indexOfChar (c) >= 0;
    }

    // Characters that belong to the one before them: accents and other combining
    // marks, variation selectors, emoji skin tones and tags, joiners. A cut just
    // before one would leave a letter without its accent or half an emoji.
    bool joinsThePreviousCharacter (juce::juce_wchar c)
    {
        const auto in = [c] (juce::juce_wchar first, juce::juce_wchar last) { return c >= first && c <= last; };
        return in (0x0300, 0x036f) || in (0x0483, 0x0489) || in (0x0591, 0x05c7) || in (0x0610, 0x061a)
               || in (0x064b, 0x065f) || in (0x0900, 0x0903) || in (0x093a, 0x094f) || in (0x1ab0, 0x1aff)
               || in (0x1dc0, 0x1dff) || in (0x200c, 0x200d) || in (0x20d0, 0x20ff) || in (0x302a, 0x302f)
               || in (0x3099, 0x309a) || in (0xfe00, 0xfe0f) || in (0xfe20, 0xfe2f) || in (0x1f3fb, 0x1f3ff)
               || in (0xe0020, 0xe007f) || in (0xe0100, 0xe01ef);
    }

    bool isRegionalIndicator (juce::juce_wchar c)
    {
        return c >= 0x1f1e6 && c <= 0x1f1ff;
    }

    // Whether a cut between `characters[count - 1]` and `characters[count]` falls
    // between two characters as a reader sees them.
    bool isCharacterBoundary (const juce::Array<juce::juce_wchar>& characters, int count)
    {
        if (count <= 0 || count >= characters.size())
            return true;
        const auto before = characters[count - 1], after = characters[count];
        if (joinsThePreviousCharacter (after) || before == 0x200d)
            return false;
        // A flag is a pair of regional indicators: cut only after an even run of them.
        if (isRegionalIndicator (before) && isRegionalIndicator (after))
        {
            int run = 0;
            while (count - 1 - run >= 0 && isRegionalIndicator (characters[count - 1 - run]))
                ++run;
            return run % 2 == 0;
        }
        return true;
    }

    // Windows opens a device for these, whatever follows the first dot, in any case.
    bool isWindowsDeviceName (const juce::String& stem)
    {
        static const juce::StringArray names { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
        if (names.contains (stem, true))
            return true;
        if (stem.length() != 4)
            return false;
        const auto prefix = stem.substring (0, 3).toUpperCase();
        const auto digit = stem[3];
        const bool isPort = prefix == "COM" || prefix == "LPT";
        const bool isDeviceDigit = (digit >= '0' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
        return isPort && isDeviceDigit;
    }

    juce::String fromCharacters (const juce::Array<juce::juce_wchar>& characters, int count)
    {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text += characters[i];
        return text;
    }
} // namespace

PresetFileName PresetFileName::from (const juce::String& typed)
{
    PresetFileName result;

    juce::String kept;
    for (auto c : typed)
        if (! isForbiddenInFileName (c))
            kept += c;

    // No hidden files (a leading dot), nothing Windows drops (trailing dots, spaces).
    kept = kept.trim().trimCharactersAtStart (".").trimCharactersAtEnd (". ").trim();
    result.droppedCharacters = kept != typed;

    // "NUL", "nul.mix" and "Nul .mix" all name the device; a mark after the stem
    // makes it a name like any other.
    const auto stem = kept.upToFirstOccurrenceOf (".", false, false).trimEnd();
    if (isWindowsDeviceName (stem))
    {
        result.deviceName = stem;
        kept = stem + "_" + kept.substring (stem.length());
    }

    if (kept.getNumBytesAsUTF8() > kLongestNameInBytes)
    {
        result.cutForLength = true;
        juce::Array<juce::juce_wchar> characters;
        for (auto c : kept)
            characters.add (c);

        int count = 0;
        size_t bytes = 0;
        for (; count < characters.size(); ++count)
        {
            const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (characters[count]);
            if (bytes + size > static_cast<size_t> (kLongestNameInBytes))
                break;
            bytes += size;
        }
        while (count > 0 && ! isCharacterBoundary (characters, count))
            --count;
        kept = fromCharacters (characters, count).trimEnd().trimCharactersAtEnd (". ").trimEnd();
    }

    result.name = kept;
    return result;
}

juce::String PresetFileName::whatChanged() const
{
    juce::StringArray reasons;
    if (droppedCharacters)
        reasons.add ("a file name cannot hold some of the characters typed");
    if (deviceName.isNotEmpty())
        reasons.add ("Windows keeps the name \"" + deviceName + "\" for a device");
    if (cutForLength)
        reasons.add ("the name was cut to the " + juce::String (kLongestNameInBytes) + " bytes a file name holds");
    return reasons.joinIntoString ("; ");
}
} // namespace vtk::standalone
