#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace vtk::xml
{
// Reads XML that comes from outside (a host's saved chunk, a settings file) with
// expat instead of the framework's reader, which can loop for ever or run out of
// stack on some inputs. A document is taken only when it is well-formed XML 1.0
// in UTF-8, has no document type declaration (so no entity of its own can grow or
// point anywhere) and nests at most kMaxDepth elements deep.
struct StrictXmlReader
{
    static constexpr int kMaxDepth = 64;

    struct Result
    {
        // Elements and attributes; text and comments are not kept.
        std::unique_ptr<juce::XmlElement> root;
        // A processing instruction inside the root element. Well-formed, but the
        // framework's own reader never finishes on one followed by text.
        bool hasInstructionInContent = false;
    };

    // Nothing in `root` when the text is not such a document.
    static Result parse (const char* text, std::size_t length);
};
} // namespace vtk::xml
