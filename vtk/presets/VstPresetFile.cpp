/*
 * Packs a component state into a preset file held in memory, and unpacks one again. Both
 * directions rely on the same layout: a 48-byte header whose last field points at a list, and
 * 20-byte list entries that point back at the chunks. Reading follows those pointers, checks each
 * against the file size before using it, and stops at the first failure with a reason for the
 * user.
 */
#include "VstPresetFile.h"

namespace vtk::presets
{
namespace
{
    constexpr int kClassIdSize = 32;
    constexpr juce::int64 kHeaderSize = 4 + 4 + kClassIdSize + 8;
    constexpr juce::int64 kListEntrySize = 4 + 8 + 8;

    bool isTag (const juce::MemoryBlock& file, juce::int64 offset, const char* tag)
    {
        return offset >= 0 && offset + 4 <= static_cast<juce::int64> (file.getSize())
               && std::memcmp (static_cast<const char*> (file.getData()) + offset, tag, 4) == 0;
    }
} // namespace

// The header takes exactly 32 bytes from classId, so the text must be at least that long.
juce::MemoryBlock makeVstPreset (const juce::String& classId, const juce::MemoryBlock& componentState)
{
    juce::MemoryBlock file;
    juce::MemoryOutputStream out (file, false);
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), kClassIdSize);
    // The list comes straight after the state: 100 bytes of state put it at 48 + 100 = 148.
    out.writeInt64 (kHeaderSize + static_cast<juce::int64> (componentState.getSize()));
    out.write (componentState.getData(), componentState.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (kHeaderSize);
    out.writeInt64 (static_cast<juce::int64> (componentState.getSize()));
    // Flushing trims the block to the bytes written; the stream may have grown it further.
    out.flush();
    return file;
}

VstPresetReading readVstPreset (const juce::MemoryBlock& file, const juce::String& classId)
{
    const auto fileSize = static_cast<juce::int64> (file.getSize());
    if (fileSize < kHeaderSize || ! isTag (file, 0, "VST3"))
        return { {}, "it is not a VST3 preset" };

    juce::MemoryInputStream in (file, false);
    in.skipNextBytes (8);
    char storedId[kClassIdSize];
    in.read (storedId, kClassIdSize);
    if (! juce::String (storedId, kClassIdSize).equalsIgnoreCase (classId))
        return { {}, "it is a preset of another plugin" };

    const auto listOffset = in.readInt64();
    // The 8 bytes kept free at the end hold the list's tag and entry count.
    if (listOffset < kHeaderSize || listOffset > fileSize - 8 || ! isTag (file, listOffset, "List"))
        return { {}, "it is damaged (no list of chunks)" };

    in.setPosition (listOffset + 4);
    const auto entries = static_cast<juce::int64> (in.readInt());
    // Dividing the room left bounds the loop: in a 176-byte file with its list at 148, (176 - 148
    // - 8) / 20 allows one entry.
    if (entries < 0 || entries > (fileSize - listOffset - 8) / kListEntrySize)
        return { {}, "it is damaged (its list of chunks is cut short)" };

    for (juce::int64 i = 0; i < entries; ++i)
    {
        char tag[4];
        in.read (tag, 4);
        const auto offset = in.readInt64();
        const auto size = in.readInt64();

        if (std::memcmp (tag, "Comp", 4) != 0)
            continue;

        // Comparing by subtraction avoids overflow in offset + size, and testing size first keeps
        // the difference from going negative.
        if (offset < kHeaderSize || size <= 0 || size > fileSize || offset > fileSize - size)
            return { {}, "it is damaged (its settings lie outside the file)" };

        return { juce::MemoryBlock (static_cast<const char*> (file.getData()) + offset, static_cast<size_t> (size)), {} };
    }

    return { {}, "it is damaged (it holds no settings)" };
}
} // namespace vtk::presets
