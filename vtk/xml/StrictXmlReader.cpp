/*
 * Builds a JUCE element tree from XML text while expat parses it. parse() registers the Builder
 * callbacks and makes one call to XML_Parse, during which start and end events grow and shrink the
 * stack of open elements. A callback can refuse the document, which stops the parser, and a partly
 * built tree is then discarded with the Builder.
 */
#include "StrictXmlReader.h"

#include <expat.h>

#include <limits>
#include <vector>

namespace vtk::xml
{
namespace
{
    struct Builder
    {
        // Borrowed from parse(), which owns the parser and frees it.
        XML_Parser parser = nullptr;
        std::unique_ptr<juce::XmlElement> root;
        // The path from the root to the innermost open element. The pointers do not own anything;
        // the tree under root does.
        std::vector<juce::XmlElement*> open;
        bool refused = false;
        bool hasInstructionInContent = false;

        void refuse()
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }

        static void startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
        {
            auto& self = *static_cast<Builder*> (userData);

            // Checked before the element is created: with 64 elements open, a 65th level is
            // refused.
            if (self.open.size() >= static_cast<std::size_t> (StrictXmlReader::kMaxDepth))
                return self.refuse();

            auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

            // expat passes names and values in turn, ended by a null pointer, hence the step of
            // two.
            for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
                element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attribute[0])),
                                       juce::String::fromUTF8 (attribute[1]));

            // Taken before ownership moves to root or to the parent, because element is null
            // afterwards.
            auto* raw = element.get();

            if (self.open.empty())
                self.root = std::move (element);
            else
                self.open.back()->addChildElement (element.release());

            self.open.push_back (raw);
        }

        static void endElement (void* userData, const XML_Char*)
        {
            // expat reports an end only for an element it has started, so the stack is not empty
            // here.
            static_cast<Builder*> (userData)->open.pop_back();
        }

        static void instruction (void* userData, const XML_Char*, const XML_Char*)
        {
            auto& self = *static_cast<Builder*> (userData);
            // Instructions before or after the root element find the stack empty and are not
            // counted.
            if (! self.open.empty())
                self.hasInstructionInContent = true;
        }

        static void startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            static_cast<Builder*> (userData)->refuse();
        }
    };

    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
    };
} // namespace

StrictXmlReader::Result StrictXmlReader::parse (const char* text, std::size_t length)
{
    // XML_Parse takes the length as an int, so a longer text could not be passed on correctly.
    if (length > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return {};

    // UTF-8 whatever the declaration says: that is what the writers of these
    // documents write, and what the framework assumes.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    if (parser == nullptr)
        return {};

    Builder builder;
    builder.parser = parser.get();
    // The callbacks are static because expat is a C library; they get the Builder back through
    // this pointer.
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), Builder::startElement, Builder::endElement);
    XML_SetProcessingInstructionHandler (parser.get(), Builder::instruction);
    XML_SetStartDoctypeDeclHandler (parser.get(), Builder::startDoctype);

    // XML_TRUE marks this as the whole document, so text that breaks off early, or is empty, is an
    // error.
    const auto status = XML_Parse (parser.get(), text, static_cast<int> (length), XML_TRUE);

    if (status != XML_STATUS_OK || builder.refused || builder.root == nullptr)
        return {};

    return { std::move (builder.root), builder.hasInstructionInContent };
}
} // namespace vtk::xml
