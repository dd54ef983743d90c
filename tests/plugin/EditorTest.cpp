// The front panel: one uniform transform for every size, size limits, what a click
// reaches, readouts, switch lamps and the level meter against the parameters, editors
// opened and closed while audio runs, and snapshots for a person to look at.
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "tests/plugin/ProcessorTestHelpers.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

namespace
{
using velour_tests::setParameter;
using vlrp::VelourAudioProcessor;
using vlrp::VelourAudioProcessorEditor;

// The editor's children, lowest first.
constexpr int kFirstKnob = 0;   // cutoff, resonance, envelope amount, threshold, output level
// The five knobs take indices 0 to 4, so the toggles start at 5 and end at 7. These constants
// follow the order in which the editor adds its children; a child inserted or moved there shifts
// each index after it, and this block has to move with it.
constexpr int kFirstToggle = 5; // bypass, 12-bit, mono sum
constexpr int kBypassLed = 8;
constexpr int kActiveLed = 9;
constexpr int kMonoSumLed = 10;
constexpr int kBit12Led = 11;
constexpr int kFirstReadout = 12; // cutoff, resonance, envelope amount, threshold
// Seven lamps, 16 to 22, which puts the update bar at 23 as the highest index used here.
constexpr int kFirstMeterLamp = 16;
constexpr int kUpdateBar = 23;

// Colour expected in the margins when the window's shape differs from the panel's. Snapshot pixels
// are compared with it exactly, alpha included.
const juce::Colour kStripInk { 0xFF2A2A2A };

class EditorTest : public ::testing::Test
{
protected:
    // Runs the message loop on the test's own thread for the given time. Timers, posted messages
    // and asynchronous updates are delivered only while it runs, so a test that depends on them
    // has to pump before it checks.
    void pump (int milliseconds = 100)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Declared before the processor because members are built in order and destroyed in reverse:
    // JUCE is initialised before the processor exists and shut down after it is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    VelourAudioProcessor processor { nullptr, "" };
};

// Finds a child by z-order index and checks its type. An index out of range and a child of another
// type both end in the exception, so a changed child order shows up as a clear failure instead of
// a null dereference.
template <typename ComponentType>
ComponentType& childAt (juce::Component& editor, int index)
{
    if (auto* child = dynamic_cast<ComponentType*> (editor.getChildComponent (index)))
        return *child;

    throw std::logic_error ("unexpected child at index " + std::to_string (index));
}

juce::Label& readout (juce::Component& editor, int index)
{
    return childAt<juce::Label> (editor, kFirstReadout + index);
}

// A lamp has no on or off flag to ask: it is dark when its image component holds a null image, and
// lit when it holds a valid one.
bool isLit (juce::Component& editor, int index)
{
    return childAt<juce::ImageComponent> (editor, index).getImage().isValid();
}

// Counts lit lamps wherever they are in the row, so it can't tell a gap from a bar filled from the
// left; the meter test checks each position as well.
int litMeterLamps (juce::Component& editor)
{
    int count = 0;

    for (int i = 0; i < 7; ++i)
        if (isLit (editor, kFirstMeterLamp + i))
            ++count;

    return count;
}

// As host automation arrives: from a thread other than the message thread.
void setParameterFromHostThread (VelourAudioProcessor& processor, const char* id, float value)
{
    // The join means the parameter has been written when this returns. Work the change hands to
    // the message thread may still be waiting then, which is why the caller pumps before it looks
    // at the lamps.
    std::thread host ([&] { setParameter (processor, id, value); });
    host.join();
}

// Amplitude decibels, 20 dB to a factor of ten: 0 dB gives 1.0 and -20 dB gives 0.1.
float decibelsToLevel (float dB)
{
    return std::pow (10.0f, dB / 20.0f);
}

// The folder named by VELOUR_ARTEFACTS if that variable is set, else test-artefacts under the
// working directory. The fallback is passed as a full path because juce::File expects absolute
// ones.
juce::File artefactsDirectory()
{
    const auto fallback = juce::File::getCurrentWorkingDirectory().getChildFile ("test-artefacts").getFullPathName();
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VELOUR_ARTEFACTS", fallback));
}

// The expected scale is the smaller of width / 920 and height / 421, capped at 2, and 1 when
// either side is zero. Each offset is half the window minus half the rounded panel, both halves
// truncated. For 1200 by 600 the scale is 1200 / 920, the panel is 549 high, and y0 is 300 - 274 =
// 26.
TEST_F (EditorTest, OneUniformTransformPlacesTheDesignBlock)
{
    struct Case
    {
        const char* name;
        int width, height;
        double scale;
        int x0, y0;
    };

    const Case cases[] = {
        { "initial size", 736, 337, 0.8, 0, 0 },
        { "design size", 920, 421, 1.0, 0, 0 },
        { "wider than the aspect", 920, 300, 300.0 / 421.0, 132, 0 },
        { "taller than the aspect", 460, 400, 0.5, 0, 95 },
        { "smallest", 460, 210, 210.0 / 421.0, 1, 0 },
        { "between the design and twice it", 1200, 600, 1200.0 / 920.0, 0, 26 },
        { "twice the design", 1840, 842, 2.0, 0, 0 },
        { "larger than twice the design", 2000, 1000, 2.0, 80, 79 },
        { "zero width", 0, 337, 1.0, -460, -42 },
        { "zero height", 736, 0, 1.0, -92, -210 },
    };

    // One editor goes through all the sizes in turn, so a layout that kept something from the
    // previous size would fail too.
    VelourAudioProcessorEditor editor (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        editor.setSize (c.width, c.height);

        int transformed = 0;

        for (auto* child : editor.getChildren())
        {
            const auto t = child->getTransform();

            // The corner is placed in window pixels, not design units: it keeps its 18 by 18 size
            // at every scale and stays in the bottom right of the window, even when the panel is
            // centred with margins.
            if (child == editor.resizableCorner.get())
            {
                EXPECT_TRUE (t.isIdentity());
                EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (c.width - 18, c.height - 18, 18, 18));
                continue;
            }

            // The scale is stored as a float and fractions such as 300 / 421 aren't exact, hence
            // the tolerance. The offsets are whole numbers and can be compared exactly, which also
            // keeps the panel on pixel boundaries.
            EXPECT_NEAR (t.mat00, c.scale, 1.0e-6);
            EXPECT_NEAR (t.mat11, c.scale, 1.0e-6);
            EXPECT_EQ (t.mat01, 0.0f);
            EXPECT_EQ (t.mat10, 0.0f);
            EXPECT_EQ (t.mat02, static_cast<float> (c.x0));
            EXPECT_EQ (t.mat12, static_cast<float> (c.y0));
            ++transformed;
        }

        // Every child but the resize corner, the hidden banner included.
        EXPECT_EQ (transformed, kUpdateBar + 1);
        EXPECT_NE (editor.resizableCorner.get(), nullptr);

        // An empty window has no pixels to look at, so for the two zero cases only the transforms
        // are checked.
        if (c.width < 1 || c.height < 1)
            continue;

        const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds());
        const auto panelWidth = juce::roundToInt (920 * c.scale);
        const auto panelHeight = juce::roundToInt (421 * c.scale);

        // A point just inside the panel's top edge must not have the margin colour. Without this,
        // an editor that filled its whole area with that colour would pass the margin checks
        // below.
        EXPECT_NE (snapshot.getPixelAt (c.x0 + panelWidth / 2, c.y0 + 2), kStripInk);

        // Looks in the middle of the left margin. At the smallest size the margin is one pixel
        // wide and the point falls on x = 0.
        if (c.x0 > 0)
        {
            EXPECT_EQ (snapshot.getPixelAt (c.x0 / 2, c.height / 2), kStripInk);
        }

        if (c.y0 > 0)
        {
            EXPECT_EQ (snapshot.getPixelAt (c.width / 2, c.y0 / 2), kStripInk);
        }

        // The bottom margin can differ from the top one by a pixel, so it is tested by its own
        // sum: at 1200 by 600 the panel ends at 26 + 549 = 575 and row 599 must be margin.
        if (c.y0 + panelHeight < c.height)
        {
            EXPECT_EQ (snapshot.getPixelAt (c.width / 2, c.height - 1), kStripInk);
        }
    }
}

TEST_F (EditorTest, SizeLimitsKeepThePanelAspect)
{
    VelourAudioProcessorEditor editor (processor);

    // The opening size is 0.8 of the design: 920 * 0.8 = 736, and 421 * 0.8 = 336.8, rounded to
    // 337.
    EXPECT_EQ (editor.getWidth(), 736);
    EXPECT_EQ (editor.getHeight(), 337);
    EXPECT_TRUE (editor.isResizable());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 920.0 / 421.0);
    // The limits are half and twice the design size. Half of 421 is 210.5, and the minimum height
    // drops the fraction.
    EXPECT_EQ (constrainer->getMinimumWidth(), 460);
    EXPECT_EQ (constrainer->getMinimumHeight(), 210);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1840);
    EXPECT_EQ (constrainer->getMaximumHeight(), 842);

    // A host asking for more gets twice the design size, the artwork's own resolution.
    editor.setBoundsConstrained ({ 0, 0, 4000, 2000 });
    EXPECT_EQ (editor.getWidth(), 1840);
    EXPECT_EQ (editor.getHeight(), 842);

    // Without an offered update the banner stays out of the layout across ticks.
    editor.setSize (736, 337);
    // Calling the timer's callback directly runs one tick at a known moment, without waiting for
    // the message loop.
    editor.timerCallback();
    EXPECT_FALSE (childAt<vtk::ui::UpdateNoticeBar> (editor, kUpdateBar).isVisible());
    EXPECT_EQ (editor.getHeight(), 337);
}

// At twice the design size the photograph is drawn pixel for pixel; a panel that
// was resized opens again at its size, from the processor or from a saved state.
TEST_F (EditorTest, PanelGrowsToTheArtworksOwnSizeAndReopensAtItsSize)
{
    // The image is twice the 920 design width, so only at scale 2 does one image pixel fall on one
    // window pixel. The comparison below rests on that.
    const auto artwork = juce::ImageCache::getFromMemory (BinaryData::base_jpg, BinaryData::base_jpgSize);
    ASSERT_EQ (artwork.getWidth(), 1840);
    {
        // This editor lives only in the inner scope. It is destroyed before the next one is made,
        // so the size has to survive in the processor.
        VelourAudioProcessorEditor editor (processor);
        editor.setSize (1840, 842);
        const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds());

        // The brushed plate between the logo and the meter, where nothing is drawn over it.
        double difference = 0.0;
        int pixels = 0;
        // Every third pixel both ways is enough: 34 rows by 167 columns, or 5678 samples.
        for (int y = 20; y < 120; y += 3)
            for (int x = 700; x < 1200; x += 3, ++pixels)
            {
                const auto a = snapshot.getPixelAt (x, y), b = artwork.getPixelAt (x, y);
                difference += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                              + std::abs (a.getBlue() - b.getBlue());
            }
        // The sum covers three channels, so dividing by three times the samples gives the mean
        // difference per channel on the 0 to 255 scale. Less than one level leaves room for
        // rounding but not for a resampled picture.
        EXPECT_LT (difference / (3.0 * pixels), 1.0) << "the plate is the photograph's own pixels";
        EXPECT_EQ (processor.getEditorWidth(), 1840);
    }

    // Each call builds an editor, reads its size and destroys it again. The origin is dropped
    // because only width and height matter here.
    const auto reopened = [this] {
        VelourAudioProcessorEditor editor (processor);
        return editor.getBounds().withZeroOrigin();
    };
    EXPECT_EQ (reopened(), juce::Rectangle<int> (1840, 842));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // A processor that has never had an editor of its own, so the large size can reach it only
    // through the saved state.
    vlrp::VelourAudioProcessor other { nullptr, "" };
    other.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    VelourAudioProcessorEditor editor (other);
    EXPECT_EQ (editor.getBounds().withZeroOrigin(), juce::Rectangle<int> (1840, 842));

    // While it is open, a restored state or preset leaves its size alone.
    vlrp::VelourAudioProcessor small { nullptr, "" };
    // No editor was ever opened on this processor, so its state carries the size a processor
    // starts with, not 1840.
    juce::MemoryBlock startingSize;
    small.getStateInformation (startingSize);
    // The editor made on this processor above is still open at this point, which is the condition
    // being tested; closing it first would test something else.
    other.setStateInformation (startingSize.getData(), static_cast<int> (startingSize.getSize()));
    EXPECT_EQ (other.getEditorWidth(), 1840);
}

TEST_F (EditorTest, ClicksReachKnobsAndSwitchesAndPassThroughEverythingElse)
{
    // Points are given in design units, as on the artwork, and scaled to the window in the loop.
    struct Case
    {
        const char* what;
        int designX, designY;
        const char* expectedTitle; // null: the click lands on the editor itself
    };

    const Case cases[] = {
        { "cutoff knob", 122, 185, "Cutoff" },
        { "resonance knob", 290, 185, "Resonance" },
        { "envelope amount knob", 570, 185, "Attack" },
        { "threshold knob", 733, 185, "Threshold" },
        { "output knob", 683, 37, "Output Level" },
        { "bypass switch", 450, 381, "Bypass" },
        { "mono sum switch", 635, 381, "Mono Sum" },
        { "12-bit switch", 782, 381, "12bit" },
        { "cutoff readout", 126, 301, nullptr },
        { "threshold readout", 734, 301, nullptr },
        { "bypass lamp", 411, 382, nullptr },
        { "active lamp", 493, 382, nullptr },
        { "12-bit lamp", 827, 382, nullptr },
        { "first meter lamp", 726, 36, nullptr },
        { "last meter lamp", 868, 36, nullptr },
        { "bare panel", 30, 30, nullptr },
    };

    VelourAudioProcessorEditor editor (processor);
    // JUCE's hit test ignores a component that isn't visible, so without this the lookup would
    // return null for every point.
    editor.setVisible (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // 0.8 is the scale at the opening size, where both offsets are zero. The cutoff knob's
        // 122, 185 becomes 98, 148. A different opening size would need another factor here.
        const juce::Point<int> at (juce::roundToInt (c.designX * 0.8), juce::roundToInt (c.designY * 0.8));
        auto* hit = editor.getComponentAt (at);
        ASSERT_NE (hit, nullptr);

        // Readouts and lamps lie on the panel but must not take the mouse, so the hit there is the
        // editor and not the child drawn at that point.
        if (c.expectedTitle == nullptr)
            EXPECT_EQ (hit, &editor);
        else
            EXPECT_EQ (hit->getTitle(), juce::String (c.expectedTitle));
    }
}

TEST_F (EditorTest, ReadoutsShowTheHostTexts)
{
    struct Case
    {
        const char* id;
        float value;
        int readoutIndex;
        const char* expected;
    };

    // The values sit on the edges of the formatting: 999.9 still reads in Hz while 1000 changes to
    // KHz, and an envelope amount of 0 reads OFF instead of a number. Resonance and envelope
    // amount are shown times a hundred, so 0.032 reads 3.2 and 0.42 reads 42.
    const Case cases[] = {
        { "cutoff", 20.0f, 0, "20.0 Hz" },
        { "cutoff", 440.0f, 0, "440.0 Hz" },
        { "cutoff", 999.9f, 0, "999.9 Hz" },
        { "cutoff", 1000.0f, 0, "1.0 KHz" },
        { "cutoff", 12345.0f, 0, "12.3 KHz" },
        { "cutoff", 20000.0f, 0, "20.0 KHz" },
        { "resonance", 0.01f, 1, "1.0" },
        { "resonance", 0.032f, 1, "3.2" },
        { "resonance", 0.2f, 1, "20.0" },
        { "envelopeAmount", 0.0f, 2, "OFF" },
        { "envelopeAmount", 0.01f, 2, "1" },
        { "envelopeAmount", 0.42f, 2, "42" },
        { "envelopeAmount", 1.0f, 2, "100" },
        { "threshold", -80.0f, 3, "-80.0 dB" },
        { "threshold", -24.0f, 3, "-24.0 dB" },
    };

    VelourAudioProcessorEditor editor (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::String (c.value));

        // Nothing is pumped between this change and the check, so a readout that was updated only
        // by a later message would fail.
        setParameter (processor, c.id, c.value);

        const auto& label = readout (editor, c.readoutIndex);
        EXPECT_EQ (label.getText(), juce::String (c.expected));

        // The label is checked against the parameter's own text as well as the table, so the panel
        // and the host can't drift apart.
        auto* parameter = processor.getValueTreeState().getParameter (c.id);
        EXPECT_EQ (label.getText(), parameter->getCurrentValueAsText());
    }
}

TEST_F (EditorTest, ReadoutsShowTheStateFromTheStart)
{
    // Both values are set before the editor exists. It hears no change for them and has to read
    // the current state when it is built.
    setParameter (processor, "cutoff", 2500.0f);
    setParameter (processor, "envelopeAmount", 0.0f);

    VelourAudioProcessorEditor editor (processor);

    EXPECT_EQ (readout (editor, 0).getText(), "2.5 KHz");
    // Resonance and threshold weren't touched, so these two texts come from the parameters'
    // defaults.
    EXPECT_EQ (readout (editor, 1).getText(), "3.2");
    EXPECT_EQ (readout (editor, 2).getText(), "OFF");
    EXPECT_EQ (readout (editor, 3).getText(), "-35.0 dB");

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto& label = readout (editor, i);
        EXPECT_FALSE (label.isEditable());
        EXPECT_EQ (label.findColour (juce::Label::textColourId), vlrp::SSM2044LookAndFeel::kLcdInk);
        EXPECT_EQ (label.getFont().getHeight(), 14.0f);
    }

    // No audio has been processed and no level stored, so the meter has nothing to show.
    EXPECT_EQ (litMeterLamps (editor), 0);
}

// The lamps' thresholds are -48, -36, -24, -12, -7.5, -3 and 0 dB. A level of -7.49 dB passes the
// first five and lights five lamps; -7.51 dB lights four. The cases stay 0.01 dB or more away from
// a threshold so that rounding in the conversion can't decide the result, except full scale, which
// is exactly 1.0.
TEST_F (EditorTest, MeterLightsLampsAtTheirThresholds)
{
    struct Case
    {
        const char* name;
        float level;
        bool bypass;
        int expectedLamps;
    };

    // Every comparison with NaN is false, so a bad level must leave the meter dark. Infinity
    // compares as above each threshold and lights the whole row.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "full scale", 1.0f, false, 7 },
        { "just under full scale", 0.99f, false, 6 },
        { "-47.9 dB", decibelsToLevel (-47.9f), false, 1 },
        { "-48.1 dB", decibelsToLevel (-48.1f), false, 0 },
        { "-80 dB", decibelsToLevel (-80.0f), false, 0 },
        { "silence", 0.0f, false, 0 },
        { "negative", -0.5f, false, 0 },
        { "not a number", nan, false, 0 },
        { "infinite", std::numeric_limits<float>::infinity(), false, 7 },
        { "over full scale", 4.0f, false, 7 },
        { "bypassed at full scale", 1.0f, true, 0 },
        { "bypassed at -20 dB", decibelsToLevel (-20.0f), true, 0 },
        // Each lamp lights once the level reaches its threshold.
        { "lamp 1 at -48", decibelsToLevel (-47.99f), false, 1 },
        { "lamp 2 at -36", decibelsToLevel (-35.99f), false, 2 },
        { "under -36", decibelsToLevel (-36.01f), false, 1 },
        { "lamp 3 at -24", decibelsToLevel (-23.99f), false, 3 },
        { "under -24", decibelsToLevel (-24.01f), false, 2 },
        { "lamp 4 at -12", decibelsToLevel (-11.99f), false, 4 },
        { "under -12", decibelsToLevel (-12.01f), false, 3 },
        { "lamp 5 at -7.5", decibelsToLevel (-7.49f), false, 5 },
        { "under -7.5", decibelsToLevel (-7.51f), false, 4 },
        { "lamp 6 at -3", decibelsToLevel (-2.99f), false, 6 },
        { "under -3", decibelsToLevel (-3.01f), false, 5 },
    };

    // Two juce::Image objects are equal when they share the same pixel data, not when their pixels
    // look alike. The comparison below works because the cache hands out one shared image for the
    // same data, and holding these keeps it in the cache for the whole test.
    const auto green = juce::ImageCache::getFromMemory (BinaryData::vuledgreen_png, BinaryData::vuledgreen_pngSize);
    const auto yellow = juce::ImageCache::getFromMemory (BinaryData::vuledyellow_png, BinaryData::vuledyellow_pngSize);
    const auto red = juce::ImageCache::getFromMemory (BinaryData::vuledred_png, BinaryData::vuledred_pngSize);
    const juce::Image lampImages[] = { green, green, green, yellow, yellow, red, red };

    VelourAudioProcessorEditor editor (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        setParameter (processor, "bypass", c.bypass ? 1.0f : 0.0f);
        // No audio thread runs in this test, so the stored level stays as it is until the tick
        // reads it.
        processor.meterLevel.store (c.level);
        editor.timerCallback();

        EXPECT_EQ (litMeterLamps (editor), c.expectedLamps);

        // Lit lamps fill from the left, each in its own colour.
        for (int i = 0; i < 7; ++i)
        {
            const auto& image = childAt<juce::ImageComponent> (editor, kFirstMeterLamp + i).getImage();

            if (i < c.expectedLamps)
                EXPECT_EQ (image, lampImages[i]) << "lamp " << i + 1;
            else
                EXPECT_FALSE (image.isValid()) << "lamp " << i + 1;
        }
    }
}

TEST_F (EditorTest, SwitchLampsFollowTheParametersFromAnySource)
{
    // The four flags give the complete lamp state after a step, so a change that disturbs another
    // lamp is caught too. Active is always the opposite of bypass.
    struct Case
    {
        const char* id;
        float value;
        bool active, bypass, bit12, monoSum;
    };

    // Applied in order, each on top of the previous.
    const Case steps[] = {
        { "bypass", 1.0f, false, true, true, false },
        { "bit12", 0.0f, false, true, false, false },
        { "monoSum", 1.0f, false, true, false, true },
        { "bypass", 0.0f, true, false, false, true },
        { "bit12", 1.0f, true, false, true, true },
        { "monoSum", 0.0f, true, false, true, false },
    };

    const auto ledOn = juce::ImageCache::getFromMemory (BinaryData::ledon_png, BinaryData::ledon_pngSize);

    VelourAudioProcessorEditor editor (processor);

    // The defaults: not bypassed, 12-bit on, mono sum off.
    EXPECT_TRUE (isLit (editor, kActiveLed));
    EXPECT_FALSE (isLit (editor, kBypassLed));
    EXPECT_TRUE (isLit (editor, kBit12Led));
    EXPECT_FALSE (isLit (editor, kMonoSumLed));
    EXPECT_EQ (childAt<juce::ImageComponent> (editor, kActiveLed).getImage(), ledOn);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.id) + " = " + juce::String (step.value));

        setParameterFromHostThread (processor, step.id, step.value);
        // The change came from another thread, and the lamps may be touched only on the message
        // thread. The update is handled while this runs.
        pump();

        EXPECT_EQ (isLit (editor, kActiveLed), step.active);
        EXPECT_EQ (isLit (editor, kBypassLed), step.bypass);
        EXPECT_EQ (isLit (editor, kBit12Led), step.bit12);
        EXPECT_EQ (isLit (editor, kMonoSumLed), step.monoSum);
    }

    // A click on the switch writes the parameter and lights the lamp.
    childAt<juce::ToggleButton> (editor, kFirstToggle).triggerClick();
    // triggerClick only posts a message, so the button changes state during this pump. The last
    // step left bypass off, which is why one click turns it on.
    pump();
    EXPECT_GT (processor.getValueTreeState().getRawParameterValue ("bypass")->load(), 0.5f);
    EXPECT_TRUE (isLit (editor, kBypassLed));
    EXPECT_FALSE (isLit (editor, kActiveLed));
}

TEST_F (EditorTest, EditorsComeAndGoWhileAudioRuns)
{
    constexpr int blockSize = 256;
    // Preparation is finished before the audio thread starts, as processBlock needs it.
    processor.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // The phase lives outside the loop, so the 220 Hz sine continues from one block to the
        // next without a jump.
        double phase = 0.0;

        while (! stop.load())
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = static_cast<float> (0.5 * std::sin (phase));
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
                phase += 2.0 * 3.14159265358979 * 220.0 / 48000.0;
            }

            processor.processBlock (buffer, midi);
            // A short pause so the loop doesn't occupy a core; a block of 256 samples lasts about
            // 5.3 ms at 48 kHz, so the pace is not tied to real time.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // Waits until the first processed blocks show on the meter, up to 500 rounds of 10 ms, about
    // five seconds, so that the rounds below start with a live level.
    for (int i = 0; i < 500 && processor.meterLevel.load() <= 0.0f; ++i)
        pump (10);

    ASSERT_GT (processor.meterLevel.load(), 0.0f);

    // The address is taken before any editor exists, so an editor that installs its own default
    // look shows up as a changed address.
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    bool meterEverLit = false;

    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);

        // createEditorIfNeeded makes the new editor the processor's active one, and returns the
        // active one if there already is one. Each round therefore has to unregister its editor
        // before destroying it.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        auto* panel = dynamic_cast<VelourAudioProcessorEditor*> (editor.get());
        ASSERT_NE (panel, nullptr);

        pump (15);
        // A tick of its own makes sure the meter was read at least once this round, however many
        // timer ticks the short pump let through.
        panel->timerCallback();
        // Collected over all rounds: one round with a lit lamp is enough, since the level at a
        // single tick depends on timing.
        meterEverLit = meterEverLit || litMeterLamps (*panel) > 0;

        // The panel's look belongs to the editor alone, never to the process.
        EXPECT_NE (dynamic_cast<vlrp::SSM2044LookAndFeel*> (&childAt<juce::Slider> (*panel, kFirstKnob).getLookAndFeel()),
                   nullptr);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultLookAndFeel);

        // Clears the processor's pointer to the active editor while the editor still exists.
        // Without it the next round would be handed the destroyed one.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    stop.store (true);
    audio.join();

    EXPECT_TRUE (meterEverLit);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultLookAndFeel);
    EXPECT_EQ (dynamic_cast<vlrp::SSM2044LookAndFeel*> (&defaultLookAndFeel), nullptr);
    // The level isn't cleared when editors close; it still holds what the last blocks wrote.
    EXPECT_GT (processor.meterLevel.load(), 0.0f);

    // Called only after the audio thread has been joined, so no block can be in progress while
    // resources are released.
    processor.releaseResources();
}

TEST_F (EditorTest, SnapshotsForReview)
{
    struct Case
    {
        int width, height;
        bool bypass, monoSum;
        float level;
    };

    // Between them the two pictures light every lamp once.
    const Case cases[] = {
        { 736, 337, false, false, 1.0f },
        { 920, 421, true, true, 0.0f },
    };

    auto directory = artefactsDirectory();
    ASSERT_TRUE (directory.createDirectory().wasOk()) << directory.getFullPathName();

    for (const auto& c : cases)
    {
        const auto name = "editor-" + juce::String (c.width) + "x" + juce::String (c.height) + ".png";
        SCOPED_TRACE (name);

        // Parameters and level are set before the editor is built, so the switches' lamps are
        // right from the start, and the tick after the resize brings in the meter.
        setParameter (processor, "bypass", c.bypass ? 1.0f : 0.0f);
        setParameter (processor, "monoSum", c.monoSum ? 1.0f : 0.0f);
        processor.meterLevel.store (c.level);

        VelourAudioProcessorEditor editor (processor);
        editor.setSize (c.width, c.height);
        editor.timerCallback();

        const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds());
        EXPECT_EQ (snapshot.getWidth(), c.width);
        EXPECT_EQ (snapshot.getHeight(), c.height);

        auto file = directory.getChildFile (name);
        // juce::FileOutputStream writes at the end of an existing file. Without the delete, a
        // second run would append its picture to the old one and the viewer would still show the
        // first.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();

        juce::PNGImageFormat png;
        EXPECT_TRUE (png.writeImageToStream (snapshot, stream));
    }
}
} // namespace
