// The panel's drawing: knob pointers, frameless readout text, the resize grip and
// invisible toggles, rendered into images and read back pixel by pixel.
#include "plugin/SSM2044LookAndFeel.h"

#include "tests/plugin/PaintTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
using velour_tests::blankImage;
using vlrp::SSM2044LookAndFeel;

constexpr double kPi = 3.14159265358979323846;

class SSM2044LookAndFeelTest : public ::testing::Test
{
protected:
    // Declared first, so JUCE's GUI side is initialised before the look and feel is built and shut
    // down after it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    SSM2044LookAndFeel lookAndFeel;
};

// The images start out clear, so a pixel with any alpha at all was painted, however faintly.
// Drawing in a fully transparent colour counts as nothing.
int countPainted (const juce::Image& image)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                ++count;

    return count;
}

// Where a shape covers at least one pixel completely, the maximum is the alpha of its ink, since
// pixels at the edges are blended down. A clear image gives 0.
int maxAlpha (const juce::Image& image)
{
    int best = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            best = juce::jmax (best, static_cast<int> (image.getPixelAt (x, y).getAlpha()));

    return best;
}

// Finds the pointer's angle from the picture alone: the centre of mass of the painted pixels, seen
// from the knob's centre, lies in the direction the pointer points.
TEST_F (SSM2044LookAndFeelTest, PointerPointsAlongTheSweepAndStaysWithinItsRing)
{
    struct Case
    {
        int width, height;
        float position;
        // Follows -135 + 270 * position with the position held within 0 to 1: 0.25 gives -67.5,
        // and 1.7 gives the same 135 as 1.0.
        double expectedDegrees;
    };

    // The rotary angles handed in are deliberately odd: the drawing must ignore them.
    // clang-format off
    const Case cases[] = {
        { 70, 70, -0.2f, -135.0 }, { 70, 70, 0.0f, -135.0 }, { 70, 70, 0.5f, 0.0 },
        { 70, 70, 1.0f, 135.0 },   { 70, 70, 1.7f, 135.0 },  { 70, 70, 0.25f, -67.5 },
        { 36, 36, 0.75f, 67.5 },   { 100, 70, 0.5f, 0.0 },
    };
    // clang-format on

    juce::Slider slider;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " at "
                      + juce::String (c.position));

        // A margin on all sides, so that paint outside the knob's area is seen instead of clipped,
        // and a drawing that ignores its x and y lands off centre.
        constexpr int offset = 10;
        auto image = blankImage (c.width + 2 * offset, c.height + 2 * offset);
        {
            // The inner scope ends the graphics context before the pixels are read.
            juce::Graphics g (image);
            lookAndFeel.drawRotarySlider (g, offset, offset, c.width, c.height, c.position, 1.0f, 2.0f, slider);
        }

        // The shorter side decides the radius: 100 x 70 has radius 35, as 70 x 70 does. The
        // thickness is 3.15 there, but for 36 x 36 the 9 percent would be 1.62, so the minimum of
        // 2 applies.
        const auto radius = juce::jmin (c.width, c.height) * 0.5;
        const auto thickness = juce::jmax (0.09 * radius, 2.0);
        const auto centreX = offset + c.width * 0.5;
        const auto centreY = offset + c.height * 0.5;

        double sumX = 0.0, sumY = 0.0, weight = 0.0, nearest = 1.0e9, farthest = 0.0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                if (pixel.getAlpha() == 0)
                    continue;

                // Holds for the blended edges too: white stays white at partial coverage and just
                // its alpha drops.
                EXPECT_EQ (pixel.getRed(), 255);
                EXPECT_EQ (pixel.getGreen(), 255);
                EXPECT_EQ (pixel.getBlue(), 255);

                // Half a pixel is added because a pixel's centre, not its corner, is compared with
                // the knob's centre.
                const auto dx = x + 0.5 - centreX;
                const auto dy = y + 0.5 - centreY;
                const auto distance = std::hypot (dx, dy);
                nearest = juce::jmin (nearest, distance);
                farthest = juce::jmax (farthest, distance);

                // Weighting by coverage lets an edge pixel count by the share of it that is
                // painted, which places the centre of mass more finely than whole pixels would.
                const auto a = pixel.getAlpha() / 255.0;
                sumX += dx * a;
                sumY += dy * a;
                weight += a;
            }
        }

        // Stops if nothing was painted, since the angle below divides by the weight.
        ASSERT_GT (weight, 0.0);

        // Clockwise from twelve o'clock; screen y grows downwards.
        const auto degrees = std::atan2 (sumX / weight, -sumY / weight) * 180.0 / kPi;
        // With y negated, a centre of mass straight above gives atan2 (0, positive) = 0 degrees
        // and one to the right gives 90.
        EXPECT_NEAR (degrees, c.expectedDegrees, 2.0);

        // A segment from 0.30 r to 0.82 r with rounded caps: nothing at the centre, nothing past the tip.
        EXPECT_GT (nearest, 0.30 * radius - thickness * 0.5 - 1.5);
        // For a radius of 35 the farthest pixel must lie below 28.7 + 1.575 + 1.5, about 31.8, and
        // by the next line above 27.7. The 1.5 leaves room for blended edge pixels.
        EXPECT_LT (farthest, 0.82 * radius + thickness * 0.5 + 1.5);
        EXPECT_GT (farthest, 0.82 * radius - 1.0);
    }
}

TEST_F (SSM2044LookAndFeelTest, KnobWithoutAreaDrawsNothing)
{
    struct Case
    {
        int width, height;
    };

    // Includes a negative width as well as zero sizes. The knob's origin lies well inside the
    // image, so stray paint around it would be counted.
    const Case cases[] = { { 0, 70 }, { 70, 0 }, { 0, 0 }, { -10, 70 } };
    juce::Slider slider;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));

        auto image = blankImage (100, 100);
        {
            juce::Graphics g (image);
            lookAndFeel.drawRotarySlider (g, 20, 20, c.width, c.height, 0.5f, 0.0f, 1.0f, slider);
        }

        EXPECT_EQ (countPainted (image), 0);
    }
}

TEST_F (SSM2044LookAndFeelTest, TogglesAreInvisibleInEveryState)
{
    // The button has a caption, so text drawn by mistake would be found as well as a box or a
    // tick.
    juce::ToggleButton toggle ("Bypass");
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setSize (43, 43);

    for (const auto on : { false, true })
    {
        toggle.setToggleState (on, juce::dontSendNotification);

        for (const auto highlighted : { false, true })
        {
            for (const auto down : { false, true })
            {
                SCOPED_TRACE (juce::String ("on ") + (on ? "1" : "0") + " highlighted " + (highlighted ? "1" : "0")
                              + " down " + (down ? "1" : "0"));

                auto image = blankImage (43, 43);
                {
                    juce::Graphics g (image);
                    lookAndFeel.drawToggleButton (g, toggle, highlighted, down);
                }

                EXPECT_EQ (countPainted (image), 0);
            }
        }

        // Painted the way the framework paints it, as a component.
        EXPECT_EQ (countPainted (toggle.createComponentSnapshot (toggle.getLocalBounds())), 0);
    }

    // Detaches the look and feel while both objects still exist, so the button does not refer to
    // it when destroyed.
    toggle.setLookAndFeel (nullptr);
}

TEST_F (SSM2044LookAndFeelTest, ReadoutInkFollowsEnablementAndNeverShowsAFrame)
{
    struct Case
    {
        const char* name;
        bool labelEnabled;
        bool parentEnabled;
        // Without a value the label is given no text or background colour, and the look and feel's
        // own default must appear, which the last row expects to be white.
        std::optional<juce::Colour> ink;
        juce::Colour expectedInk;
    };

    const auto lcdInk = SSM2044LookAndFeel::kLcdInk;
    // Disabling halves the ink's alpha, whatever it was: 255 becomes 128 and 128 becomes 64. A
    // disabled parent has the same effect, since a component counts as enabled only while its
    // parents are.
    const Case cases[] = {
        { "enabled LCD ink", true, true, lcdInk, lcdInk },
        { "disabled label", false, true, lcdInk, lcdInk.withAlpha (static_cast<juce::uint8> (128)) },
        { "disabled parent", true, false, lcdInk, lcdInk.withAlpha (static_cast<juce::uint8> (128)) },
        { "half-alpha ink, disabled", false, true, lcdInk.withAlpha (static_cast<juce::uint8> (0x80)),
          lcdInk.withAlpha (static_cast<juce::uint8> (64)) },
        { "no colours of its own", true, true, std::nullopt, juce::Colours::white },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        juce::Component parent;
        parent.setLookAndFeel (&lookAndFeel);
        parent.setSize (200, 60);

        juce::Label label;
        label.setBounds (0, 0, 200, 60);
        // This link passes the parent's look and feel and its enabled state on to the label.
        parent.addAndMakeVisible (label);

        label.setText ("88.8", juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (vtk::ui::LatticeLookAndFeel::europaBold (48.0f));
        // Red on purpose: if an outline were drawn, it would leave paint along the border, which
        // the loop below requires to be clear.
        label.setColour (juce::Label::outlineColourId, juce::Colours::red);

        if (c.ink.has_value())
        {
            label.setColour (juce::Label::textColourId, *c.ink);
            label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        }

        label.setEnabled (c.labelEnabled);
        parent.setEnabled (c.parentEnabled);

        auto image = blankImage (200, 60);
        {
            juce::Graphics g (image);
            lookAndFeel.drawLabel (g, label);
        }

        // Glyph stems cover whole pixels at this size, so the darkest pixel carries the ink itself.
        juce::Colour strongest;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                // Starts from a transparent colour and keeps the most opaque pixel, whose colour
                // is then the closest to the unblended ink.
                if (pixel.getAlpha() > strongest.getAlpha())
                    strongest = pixel;

                const bool onEdge = x == 0 || y == 0 || x == image.getWidth() - 1 || y == image.getHeight() - 1;

                if (onEdge)
                {
                    EXPECT_EQ (pixel.getAlpha(), 0) << "at " << x << "," << y;
                }
            }
        }

        EXPECT_NEAR (strongest.getAlpha(), c.expectedInk.getAlpha(), 1);
        // Pixels are stored premultiplied, so a faint ink comes back with coarser colour steps.
        const auto colourTolerance = 1 + 255 / juce::jmax (1, static_cast<int> (c.expectedInk.getAlpha()));
        // The tolerance grows as alpha falls: 1 + 255 / 255 = 2 for full ink, but 1 + 255 / 64 = 4
        // for the faintest row.
        EXPECT_NEAR (strongest.getRed(), c.expectedInk.getRed(), colourTolerance);
        EXPECT_NEAR (strongest.getGreen(), c.expectedInk.getGreen(), colourTolerance);
        EXPECT_NEAR (strongest.getBlue(), c.expectedInk.getBlue(), colourTolerance);

        // Undoes the links before the label and parent go out of scope at the end of the pass.
        parent.removeChildComponent (&label);
        parent.setLookAndFeel (nullptr);
    }
}

TEST_F (SSM2044LookAndFeelTest, ResizeGripDarkensWithHoverAndDrag)
{
    struct Case
    {
        bool mouseOver, dragging;
        int expectedAlpha;
    };

    // Dragging takes precedence: with the mouse over as well, the alpha is still 0xD9, not a mix
    // of the two.
    const Case cases[] = {
        { false, false, 0x4C },
        { true, false, 0x99 },
        { false, true, 0xD9 },
        { true, true, 0xD9 },
    };

    constexpr int corner = 18;
    constexpr float zoom = 8.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("over ") + (c.mouseOver ? "1" : "0") + " dragging " + (c.dragging ? "1" : "0"));

        // Magnified so that the one-unit strokes cover whole pixels and show their true alpha.
        auto image = blankImage (static_cast<int> (corner * zoom), static_cast<int> (corner * zoom));
        {
            juce::Graphics g (image);
            // The grip still draws in its own 18 x 18 units; the transform spreads them over the
            // 144 x 144 pixel image.
            g.addTransform (juce::AffineTransform::scale (zoom));
            lookAndFeel.drawCornerResizer (g, corner, corner, c.mouseOver, c.dragging);
        }

        EXPECT_NEAR (maxAlpha (image), c.expectedAlpha, 1);

        // Black strokes that all end on x = 0.9 W and y = H - 0.1 W, inside the lower-right triangle.
        const auto limit = (0.9f * corner + 0.5f) * zoom + 1.0f;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                if (pixel.getAlpha() == 0)
                    continue;

                // The limit is (16.2 + 0.5) * 8 + 1 = 134.6 pixels: the strokes' end, half a
                // stroke's width and one pixel for blending.
                EXPECT_LE (static_cast<float> (x), limit);
                EXPECT_LE (static_cast<float> (y), limit);
                // A line of constant x + y runs parallel to the grip's diagonal. Paint must stay
                // on its lower-right side, from about (24.48 - 1.5) * 8 = 184 pixels on.
                EXPECT_GE (static_cast<float> (x + y), ((2.0f - 0.54f - 0.1f) * corner - 1.5f) * zoom);
                EXPECT_EQ (pixel.getRed() + pixel.getGreen() + pixel.getBlue(), 0);
            }
        }
    }
}
} // namespace
