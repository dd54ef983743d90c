#pragma once

// The state blobs that are not Velour's, for every test that hands a state to Velour:
// the processor's own, and the hosts' through each plugin format.
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vlrp::test
{
// A 360-byte blob on which the framework's XML reader spun for ever.
inline const char* const kInstructionLoopFinding =
    "VkMyIf///388P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5nPSJVLlRGLTgiPz4gPFZlbG91cj48UEFSQU0gaWRjIj11dG9mZiIgdmFsdWU9Ijgw"
    "MC4wIi8+PFBBHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHlJBTSBpZD0icmVzb25hbmNlIiA8P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5n"
    "PSJVVEYtOCI/PiBWZWxvdXI+PFBBUkFNIGlkPSJjdXRvZmYiIHZhbHVlPSI4MDAuMCIvPjxQQVJBYE0gaWQ9InJlc29uYW5jZSIgPD94bWwgdmVy"
    "c2lvbj0iMS4wIiBlbmNvZGluZz0iVVRGLTgiPz4gPE90aGVyZT0iMC4yNSIvPjxQQVJBTSBpZD0idGhyZXNob2xkIiB2YWx1ZT0iLTYwLjAiLz48"
    "UHZhbHVlPSIwLjAiLz48L1ZlbG91cj4A";

struct HostileState
{
    const char* name;
    juce::MemoryBlock blob;
};

// Blobs a host may hand over that are not a state of ours, each a fault a reader once had
// or could have: every one must change nothing.
inline std::vector<HostileState> hostileStates()
{
    const auto xmlBlob = [] (const char* xmlText) {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
        return block;
    };
    const auto goodBlob = xmlBlob (R"(<Velour><PARAM id="cutoff" value="900"/></Velour>)");

    auto withMagic = [&] (std::uint32_t magic) {
        auto copy = goodBlob;
        auto* bytes = static_cast<unsigned char*> (copy.getData());
        bytes[0] = static_cast<unsigned char> (magic & 0xff);
        bytes[1] = static_cast<unsigned char> ((magic >> 8) & 0xff);
        bytes[2] = static_cast<unsigned char> ((magic >> 16) & 0xff);
        bytes[3] = static_cast<unsigned char> ((magic >> 24) & 0xff);
        return copy;
    };
    auto truncated = [&] (size_t size) {
        return juce::MemoryBlock (goodBlob.getData(), size);
    };
    auto rawText = [] (const char* text) {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (std::strlen (text)));
        out.write (text, std::strlen (text));
        out.writeByte (0);
        out.flush();
        return block;
    };

    juce::MemoryBlock fuzzFinding;
    {
        juce::MemoryOutputStream out (fuzzFinding, false);
        juce::Base64::convertFromBase64 (out, kInstructionLoopFinding);
    }
    const auto deeplyNested = "<Velour>" + juce::String::repeatedString ("<a>", 100000)
                              + juce::String::repeatedString ("</a>", 100000) + "</Velour>";

    return {
        { "empty", juce::MemoryBlock() },
        { "header only", truncated (8) },
        { "five bytes", truncated (5) },
        { "wrong magic", withMagic (0x21324357) },
        { "other root name", xmlBlob (R"(<Other><PARAM id="cutoff" value="900"/></Other>)") },
        { "empty xml text", rawText ("") },
        { "unparsable xml", rawText ("<Velour><PARAM id=") },
        { "plain text", rawText ("cutoff=900") },
        // A lead byte without its continuation bytes: read unchecked, the
        // framework's XML parser runs past the end of the text.
        { "cut UTF-8 sequence at the end", rawText ("<u>\xff") },
        { "cut UTF-8 sequence in our state", rawText ("<Velour><PARAM id=\"cutoff\" value=\"900\"/>\xe2\x82</Velour>") },
        // XML names an attribute once per element; with two, the value in force
        // and the value saved from it would differ.
        { "repeated value attribute", rawText (R"(<Velour><PARAM id="cutoff" value="900" value="0"/></Velour>)") },
        { "repeated id attribute", rawText (R"(<Velour><PARAM id="cutoff" id="threshold" value="-20"/></Velour>)") },
        { "repeated attribute elsewhere", rawText (R"(<Velour a="1" a="2"><PARAM id="cutoff" value="900"/></Velour>)") },
        // Well-formed, but the framework's own reader never returns on it.
        { "instruction followed by text", rawText ("<Velour><?x?>a</Velour>") },
        { "instruction followed by text in a PARAM", rawText (R"(<Velour><PARAM id="cutoff" value="900"><?x?>a</PARAM></Velour>)") },
        // Found by the fuzzer: the same loop inside a damaged copy of our state.
        { "fuzzer finding: instruction loop", fuzzFinding },
        // Entities of the blob's own could grow without bound or name files.
        { "document type declaration", rawText (R"(<!DOCTYPE Velour [<!ENTITY c "900">]><Velour><PARAM id="cutoff" value="&c;"/></Velour>)") },
        // Deeper than any state; a recursive reader would run out of stack.
        { "nested a hundred thousand deep", rawText (deeplyNested.toRawUTF8()) },
    };
}
} // namespace vlrp::test
