#include "Lv2Bundle.h"

#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"
#include "plugin/lv2/Lv2Ports.h"
#include "plugin/lv2/Lv2UiDescription.h"
#include "tools/velour-presets/FactoryPresetState.h"

#include <cstdio>

namespace vlrp::bundle
{
namespace
{
    /** A number as Turtle reads it back to the same float. */
    juce::String turtleNumber (float value)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.9g", static_cast<double> (value));
        juce::String number (text);
        // A decimal, not an integer: the ports' values are floats.
        if (! number.containsAnyOf (".eE"))
            number << ".0";
        return number;
    }

    /** A text as a Turtle string. */
    juce::String turtleString (const juce::String& text)
    {
        return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
    }

    const char* const kPrefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                  "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                                  "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                                  "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                  "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                                  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

    juce::String presetUri (const Lv2Names& names, const FactoryPreset& preset)
    {
        return names.uri + ":preset:" + juce::String (presetSlug (preset.name));
    }

    juce::String port (const juce::String& body)
    {
        return "\t[\n" + body + "\t]";
    }

    // The stereo pair of each side, so that hosts which make one stream of a group
    // (GStreamer) see one stereo input and one stereo output.
    juce::String groupOf (const Lv2Names& names, bool input)
    {
        return "<" + names.uri + (input ? ":input_group_1>" : ":output_group_1>");
    }

    juce::String portGroups (const Lv2Names& names)
    {
        juce::String ttl;
        for (const bool input : { true, false })
            ttl << groupOf (names, input) << "\n"
                << "\ta pg:" << (input ? "InputGroup" : "OutputGroup") << " , pg:StereoGroup ;\n"
                << "\tlv2:symbol \"" << (input ? "input" : "output") << "_group_1\" ;\n"
                << "\tlv2:name \"" << (input ? "Input" : "Output") << "\" .\n\n";
        return ttl;
    }

    juce::String audioPort (const Lv2Names& names, bool input, int index, int channel)
    {
        const juce::String direction = input ? "In" : "Out";
        juce::String body;
        body << "\t\ta lv2:" << direction << "putPort , lv2:AudioPort ;\n"
             << "\t\tlv2:index " << index << " ;\n"
             << "\t\tlv2:symbol \"audio_" << direction.toLowerCase() << "_" << channel << "\" ;\n"
             << "\t\tlv2:name \"Audio " << direction << " " << channel << "\" ;\n"
             << "\t\tpg:group " << groupOf (names, input) << " ;\n"
             << "\t\tlv2:designation " << (channel == 1 ? "pg:left" : "pg:right") << " ;\n";
        return port (body);
    }

    // Kept where every earlier Velour LV2 had them, so that the ports after them keep
    // their indices in sessions; optional, and nothing is read from them.
    juce::String eventPort (bool input, int index)
    {
        const juce::String direction = input ? "In" : "Out";
        juce::String body;
        body << "\t\ta lv2:" << direction << "putPort , atom:AtomPort ;\n"
             << "\t\tatom:bufferType atom:Sequence ;\n"
             << "\t\tlv2:index " << index << " ;\n"
             << "\t\tlv2:symbol \"" << direction.toLowerCase() << "\" ;\n"
             << "\t\tlv2:name \"" << direction << "\" ;\n"
             << "\t\tlv2:portProperty lv2:connectionOptional , pprop:notOnGUI ;\n";
        return port (body);
    }

    // The latency output (always 0), free-wheeling and the host's bypass.
    juce::String hostControlPort (bool input, int index, const char* symbol, const char* name, const char* more)
    {
        juce::String body;
        body << "\t\ta lv2:" << (input ? "Input" : "Output") << "Port , lv2:ControlPort ;\n"
             << "\t\tlv2:index " << index << " ;\n"
             << "\t\tlv2:symbol \"" << symbol << "\" ;\n"
             << "\t\tlv2:name \"" << name << "\" ;\n"
             << "\t\tlv2:designation lv2:" << symbol << " ;\n"
             << more;
        return port (body);
    }

    juce::String hostControlPorts()
    {
        return hostControlPort (false, lv2::latency, "latency", "Latency",
                                "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
                                "\t\tunits:unit units:frame ;\n")
               + " ,\n"
               + hostControlPort (true, lv2::freeWheeling, "freeWheeling", "Free Wheeling",
                                  "\t\tlv2:default 0.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
                                  "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n")
               + " ,\n"
               + hostControlPort (true, lv2::enabled, "enabled", "Enabled",
                                  "\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
                                  "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n");
    }

    juce::String parameterPort (std::size_t index)
    {
        const auto& spec = params::kParameters[index];
        juce::String body;
        body << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
             << "\t\tlv2:index " << juce::String (lv2::controlPortOf (index)) << " ;\n"
             << "\t\tlv2:symbol \"" << spec.id << "\" ;\n"
             << "\t\tlv2:name " << turtleString (spec.name) << " ;\n"
             << "\t\tlv2:default " << turtleNumber (spec.defaultValue) << " ;\n"
             << "\t\tlv2:minimum " << turtleNumber (spec.minimum) << " ;\n"
             << "\t\tlv2:maximum " << turtleNumber (spec.maximum) << " ;\n";

        if (spec.unit == params::Unit::hertz)
            body << "\t\tunits:unit units:hz ;\n";
        else if (spec.unit == params::Unit::decibels)
            body << "\t\tunits:unit units:db ;\n";

        if (spec.isToggle())
            body << "\t\tlv2:portProperty lv2:toggled ;\n";
        else if (spec.skew != 1.0f)
            body << "\t\tlv2:portProperty pprop:logarithmic ;\n";

        // No scale points: GStreamer's lv2 element makes a port that has any into a
        // choice of those values alone.
        return port (body);
    }

    /** The manifest's entries for the plugin's panel: the plugin's link to it, its type and binary. */
    juce::String uiManifestEntry (const Lv2Names& names)
    {
        const auto uiUri = juce::String (lv2::uiUriOf (names.uri.toStdString()));
        juce::String ttl;
        ttl << "<" << names.uri << ">\n"
            << "\tui:ui <" << uiUri << "> ;\n"
            << "\trdfs:seeAlso <ui.ttl> .\n\n"
            << "<" << uiUri << ">\n"
            << "\ta ui:X11UI ;\n"
            << "\tlv2:binary <" << names.binary << "> ;\n"
            << "\trdfs:seeAlso <ui.ttl> .\n";
        return ttl;
    }

    /** manifest.ttl: the plugin, its panel and its factory presets. */
    juce::String manifestTtl (const Lv2Names& names)
    {
        juce::String ttl;
        ttl << kPrefixes;
        ttl << "<" << names.uri << ">\n"
            << "\ta lv2:Plugin ;\n"
            << "\tlv2:binary <" << names.binary << "> ;\n"
            << "\trdfs:seeAlso <dsp.ttl> .\n\n";

        ttl << uiManifestEntry (names) << "\n";

        for (const auto& preset : factoryPresets())
            ttl << "<" << presetUri (names, preset) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << names.uri << "> ;\n"
                << "\trdfs:seeAlso <presets.ttl> .\n\n";
        return ttl;
    }

    /** dsp.ttl: the plugin, its features and its ports. */
    juce::String dspTtl (const Lv2Names& names)
    {
        juce::StringArray ports { audioPort (names, true, lv2::audioInLeft, 1), audioPort (names, true, lv2::audioInRight, 2),
                                  audioPort (names, false, lv2::audioOutLeft, 1), audioPort (names, false, lv2::audioOutRight, 2),
                                  eventPort (true, lv2::atomIn), eventPort (false, lv2::atomOut), hostControlPorts() };
        for (std::size_t i = 0; i < params::kCount; ++i)
            ports.add (parameterPort (i));

        juce::String ttl;
        ttl << kPrefixes;
        // The property the state is saved under, as sessions and presets hold it.
        ttl << "<" << names.stateKey << ">\n"
            << "\ta rdf:Property ;\n"
            << "\trdfs:label \"Velour state\" ;\n"
            << "\trdfs:comment \"The processor's saved state, in base64.\" ;\n"
            << "\trdfs:range atom:String .\n\n";
        ttl << portGroups (names);

        ttl << "<" << names.uri << ">\n"
            << "\ta lv2:Plugin , lv2:LowpassPlugin , doap:Project ;\n"
            << "\tdoap:name \"Velour\" ;\n"
            << "\tdoap:maintainer [\n"
            << "\t\ta foaf:Person ;\n"
            << "\t\tfoaf:name \"Velour\" ;\n"
            << "\t\tfoaf:homepage <https://velour.example> ;\n"
            << "\t] ;\n"
            << "\tlv2:minorVersion " << names.minorVersion << " ;\n"
            << "\tlv2:microVersion " << names.microVersion << " ;\n"
            // Without a URID map (lv2apply) it runs, but saves and restores no state.
            << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufs:boundedBlockLength ;\n"
            << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
            << "\tlv2:extensionData state:interface ;\n"
            << "\tpg:mainInput " << groupOf (names, true) << " ;\n"
            << "\tpg:mainOutput " << groupOf (names, false) << " ;\n"
            << "\tlv2:port\n"
            << ports.joinIntoString (" ,\n") << " .\n";
        return ttl;
    }

    /** presets.ttl: each factory preset as port values and as the processor's state. */
    juce::String presetsTtl (const Lv2Names& names)
    {
        juce::String ttl;
        ttl << kPrefixes;

        for (const auto& preset : factoryPresets())
        {
            juce::StringArray values;
            for (const auto& [id, value] : preset.values)
                values.add ("\t\tlv2:symbol \"" + juce::String (id) + "\" ;\n\t\tpset:value " + turtleNumber (value) + " ;\n");

            ttl << "<" << presetUri (names, preset) << ">\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << names.uri << "> ;\n"
                << "\trdfs:label " << turtleString (juce::String::fromUTF8 (preset.name.c_str())) << " ;\n"
                << "\trdfs:comment " << turtleString (juce::String::fromUTF8 (preset.description.c_str())) << " ;\n"
                << "\tlv2:port [\n"
                << values.joinIntoString ("\t] , [\n") << "\t] ;\n"
                << "\tstate:state [\n"
                << "\t\t<" << names.stateKey << "> \"" << factoryPresetState (preset).toBase64Encoding() << "\"\n"
                << "\t] .\n\n";
        }
        return ttl;
    }

    /** ui.ttl: the panel, an X11 UI in the host's window (plugin/lv2/Lv2UiDescription). */
    juce::String uiTtl (const Lv2Names& names)
    {
        return juce::String (kPrefixes) + juce::String (lv2::uiDescription (names.uri.toStdString(), names.binary.toStdString()));
    }
} // namespace

std::vector<TurtleFile> bundleFiles (const Lv2Names& names)
{
    return { { "manifest.ttl", manifestTtl (names) },
             { "dsp.ttl", dspTtl (names) },
             { "presets.ttl", presetsTtl (names) },
             { "ui.ttl", uiTtl (names) } };
}
} // namespace vlrp::bundle
