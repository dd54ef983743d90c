#include "SettingsFileCheck.h"

#include "vtk/xml/StrictXmlReader.h"

namespace vtk::standalone
{
namespace
{
    // The framework writes the settings as XML with a PROPERTIES root. Anything
    // else is not its file; its binary reader, tried first, spins on a damaged
    // one for a very long time.
    bool isReadableSettings (const juce::MemoryBlock& bytes)
    {
        const auto result = vtk::xml::StrictXmlReader::parse (static_cast<const char*> (bytes.getData()),
                                                              bytes.getSize());
        return result.root != nullptr && ! result.hasInstructionInContent
               && result.root->hasTagName ("PROPERTIES");
    }
} // namespace

bool setAsideUnreadableSettings (const juce::File& settingsFile)
{
    if (! settingsFile.existsAsFile())
        return false;

    juce::MemoryBlock bytes;
    if (settingsFile.loadFileAsData (bytes) && isReadableSettings (bytes))
        return false;

    const auto aside = settingsFile.getSiblingFile (settingsFile.getFileName() + ".unreadable");
    aside.deleteFile();
    return settingsFile.moveFileTo (aside);
}
} // namespace vtk::standalone
