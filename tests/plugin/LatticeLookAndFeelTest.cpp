// The house look and feel: its colour table, the embedded faces and the fonts built on them,
// and the drawing of buttons, text fields, menus and combo boxes read back from images.
#include "vtk/ui/LatticeLookAndFeel.h"

#include "tests/plugin/PaintTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
using velour_tests::blankImage;
using vtk::ui::LatticeLookAndFeel;

// A window peer that exists only in memory and always holds the keyboard focus, so that
// focus-dependent drawing can be checked without a display.
class HeadlessPeer : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags) {}

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    juce::ComponentPeer::OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

// A top-level component on a HeadlessPeer, for children that need to take the keyboard focus.
class FocusHost : public juce::Component
{
public:
    FocusHost()
    {
        setBounds (0, 0, 300, 100);
        setVisible (true);
        addToDesktop (0);
    }

    ~FocusHost() override { removeFromDesktop(); }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new HeadlessPeer (*this, styleFlags); }
};

class LatticeLookAndFeelTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    LatticeLookAndFeel lookAndFeel;
};

void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), tolerance) << actual.toDisplayString (true).toStdString();
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString (true).toStdString();
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toDisplayString (true).toStdString();
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toDisplayString (true).toStdString();
}

// What an opaque fill looks like under a translucent outline of the given alpha.
juce::Colour under (juce::Colour fill, juce::Colour outline, int alpha)
{
    return fill.overlaidWith (outline.withAlpha (static_cast<juce::uint8> (alpha)));
}

TEST_F (LatticeLookAndFeelTest, ColourTableHoldsTheHousePalette)
{
    struct Case
    {
        const char* name;
        int id;
        juce::uint32 argb;
    };

    const Case cases[] = {
        { "PopupMenu background", juce::PopupMenu::backgroundColourId, 0xFF333333 },
        { "PopupMenu text", juce::PopupMenu::textColourId, 0xFFCCCCCC },
        { "PopupMenu header text", juce::PopupMenu::headerTextColourId, 0xFF2796DD },
        { "PopupMenu highlighted background", juce::PopupMenu::highlightedBackgroundColourId, 0xFF2796DD },
        { "PopupMenu highlighted text", juce::PopupMenu::highlightedTextColourId, 0xFFFFFFFF },
        { "ComboBox background", juce::ComboBox::backgroundColourId, 0xFF333333 },
        { "ComboBox text", juce::ComboBox::textColourId, 0xFFCCCCCC },
        { "ComboBox outline", juce::ComboBox::outlineColourId, 0x80888888 },
        { "ComboBox arrow", juce::ComboBox::arrowColourId, 0xFF2796DD },
        { "ComboBox button", juce::ComboBox::buttonColourId, 0xFF333333 },
        { "ComboBox focused outline", juce::ComboBox::focusedOutlineColourId, 0xFF2796DD },
        { "TextButton button", juce::TextButton::buttonColourId, 0xFF333333 },
        { "TextButton button on", juce::TextButton::buttonOnColourId, 0xFF2796DD },
        { "TextButton text off", juce::TextButton::textColourOffId, 0xFFCCCCCC },
        { "TextButton text on", juce::TextButton::textColourOnId, 0xFFFFFFFF },
        { "TextEditor background", juce::TextEditor::backgroundColourId, 0xFF333333 },
        { "TextEditor text", juce::TextEditor::textColourId, 0xFFCCCCCC },
        { "TextEditor outline", juce::TextEditor::outlineColourId, 0x80888888 },
        { "TextEditor focused outline", juce::TextEditor::focusedOutlineColourId, 0xFF2796DD },
        { "TextEditor highlight", juce::TextEditor::highlightColourId, 0x592796DD },
        { "TextEditor highlighted text", juce::TextEditor::highlightedTextColourId, 0xFFFFFFFF },
        { "Caret", juce::CaretComponent::caretColourId, 0xFF2796DD },
        { "Label text", juce::Label::textColourId, 0xFFCCCCCC },
        { "AlertWindow background", juce::AlertWindow::backgroundColourId, 0xFF1E1E1E },
        { "AlertWindow text", juce::AlertWindow::textColourId, 0xFFCCCCCC },
        { "AlertWindow outline", juce::AlertWindow::outlineColourId, 0x99888888 },
        // 0x33 brightened by 0.3: 255 - 204 / 1.3 = 98.08, truncated to 98.
        { "ScrollBar thumb", juce::ScrollBar::thumbColourId, 0xFF626262 },
        { "ResizableWindow background", juce::ResizableWindow::backgroundColourId, 0xFF1E1E1E },
        { "DocumentWindow text", juce::DocumentWindow::textColourId, 0xFFCCCCCC },
        { "ListBox background", juce::ListBox::backgroundColourId, 0xFF333333 },
        { "ListBox text", juce::ListBox::textColourId, 0xFFCCCCCC },
        { "ToggleButton text", juce::ToggleButton::textColourId, 0xFFCCCCCC },
        { "ToggleButton tick", juce::ToggleButton::tickColourId, 0xFF2796DD },
        { "ToggleButton tick disabled", juce::ToggleButton::tickDisabledColourId, 0xFF888888 },
        { "GroupComponent text", juce::GroupComponent::textColourId, 0xFFCCCCCC },
        { "GroupComponent outline", juce::GroupComponent::outlineColourId, 0x66888888 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb);
    }
}

TEST_F (LatticeLookAndFeelTest, ColoursItDoesNotSetKeepTheDarkScheme)
{
    const juce::LookAndFeel_V4 dark;

    const int untouched[] = { juce::Slider::thumbColourId, juce::Slider::trackColourId,
                              juce::Slider::rotarySliderFillColourId, juce::TreeView::backgroundColourId,
                              juce::ProgressBar::foregroundColourId, juce::Label::backgroundColourId };

    for (auto id : untouched)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (lookAndFeel.findColour (id), dark.findColour (id));
    }
}

TEST_F (LatticeLookAndFeelTest, EmbeddedFacesLoadOnceAsRegularAndBold)
{
    const auto& regular = LatticeLookAndFeel::regularTypeface();
    const auto& bold = LatticeLookAndFeel::boldTypeface();

    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (LatticeLookAndFeel::regularTypeface().get(), regular.get());
    EXPECT_EQ (LatticeLookAndFeel::boldTypeface().get(), bold.get());

    EXPECT_FALSE (regular->getStyle().containsIgnoreCase ("bold"));
    EXPECT_TRUE (bold->getStyle().containsIgnoreCase ("bold"));

    EXPECT_EQ (LatticeLookAndFeel::europa (14.0f).getTypefaceStyle(), regular->getStyle());
    EXPECT_EQ (LatticeLookAndFeel::europaBold (14.0f).getTypefaceStyle(), bold->getStyle());
}

TEST_F (LatticeLookAndFeelTest, FontFromFloorsTheHeightAtOne)
{
    struct Case
    {
        const char* name;
        float height;
        float expected;
    };

    const Case cases[] = {
        { "half", 0.5f, 1.0f },
        { "zero", 0.0f, 1.0f },
        { "negative", -3.0f, 1.0f },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 1.0f },
        { "exactly one", 1.0f, 1.0f },
        { "fourteen", 14.0f, 14.0f },
    };

    const auto& regular = LatticeLookAndFeel::regularTypeface();
    ASSERT_NE (regular, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        const auto withFace = LatticeLookAndFeel::fontFrom (regular, c.height);
        EXPECT_FLOAT_EQ (withFace.getHeight(), c.expected);
        EXPECT_EQ (withFace.getTypefaceName(), regular->getName());
        EXPECT_EQ (withFace.getTypefaceStyle(), regular->getStyle());

        // A face that failed to load falls back to the framework's sans-serif.
        const auto fallback = LatticeLookAndFeel::fontFrom (nullptr, c.height);
        EXPECT_FLOAT_EQ (fallback.getHeight(), c.expected);
        EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (fallback.getTypefaceStyle(), "Regular");
    }
}

TEST_F (LatticeLookAndFeelTest, FixedFontsUseTheHouseFaces)
{
    struct Case
    {
        const char* name;
        juce::Font font;
        bool bold;
        float height;
    };

    juce::ComboBox box;

    const Case cases[] = {
        { "alert title", lookAndFeel.getAlertWindowTitleFont(), true, 18.0f },
        { "alert message", lookAndFeel.getAlertWindowMessageFont(), false, 15.0f },
        { "alert", lookAndFeel.getAlertWindowFont(), false, 14.0f },
        { "popup menu", lookAndFeel.getPopupMenuFont(), false, 15.0f },
        { "combo box", lookAndFeel.getComboBoxFont (box), false, 14.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& face = c.bold ? LatticeLookAndFeel::boldTypeface() : LatticeLookAndFeel::regularTypeface();
        EXPECT_EQ (c.font.getTypefaceName(), face->getName());
        EXPECT_EQ (c.font.getTypefaceStyle(), face->getStyle());
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
    }
}

TEST_F (LatticeLookAndFeelTest, TextButtonFontIsHalfTheHeightWithinTwelveToEighteen)
{
    struct Case
    {
        int buttonHeight;
        float fontHeight;
    };

    const Case cases[] = { { 10, 12.0f }, { 20, 12.0f }, { 30, 15.0f }, { 36, 18.0f }, { 50, 18.0f } };

    juce::TextButton button;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.buttonHeight);
        const auto font = lookAndFeel.getTextButtonFont (button, c.buttonHeight);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight);
        EXPECT_EQ (font.getTypefaceName(), LatticeLookAndFeel::regularTypeface()->getName());
    }
}

TEST_F (LatticeLookAndFeelTest, ButtonBackgroundFillAndOutline)
{
    struct Case
    {
        const char* name;
        juce::uint32 background;
        bool highlighted;
        bool down;
        bool toggled;
        bool disabled;
        bool parentDisabled;
        juce::uint32 expectedFill;
        int tolerance;
    };

    const juce::uint32 panel = 0xFF333333, accent = 0xFF2796DD, red = 0xFFC04020;

    // Expected fills worked by hand from c' = 255 - (255 - c) / (1 + amount), truncated.
    const Case cases[] = {
        { "idle", panel, false, false, false, false, false, panel, 0 },
        { "hovered: panel brightened by 0.15", panel, true, false, false, false, false, 0xFF4D4D4D, 0 },
        { "pressed", panel, false, true, false, false, false, accent, 0 },
        { "pressed while hovered", panel, true, true, false, false, false, accent, 0 },
        { "toggled on panel", panel, false, false, true, false, false, accent, 0 },
        { "toggled on accent: brightened by 0.2", accent, false, false, true, false, false, 0xFF4BA7E2, 0 },
        { "pressed on accent", accent, false, true, false, false, false, 0xFF4BA7E2, 0 },
        { "hovered on red", red, true, false, false, false, false, 0xFFC8583D, 0 },
        { "transparent background idle", 0x00000000, false, false, false, false, false, panel, 0 },
        { "transparent red idle", 0x00FF0000, false, false, false, false, false, panel, 0 },
        { "transparent background pressed", 0x00000000, false, true, false, false, false, accent, 0 },
        { "disabled on panel", panel, false, false, false, true, false, panel, 0 },
        { "disabled by its parent", panel, false, false, false, false, true, panel, 0 },
        // 60 % towards the panel gives (46, 91, 119); saturation 0.61 times 0.4 at the same hue
        // and brightness gives about (90, 108, 119).
        { "disabled on accent: greyed towards the panel", accent, false, false, false, true, false, 0xFF5A6C77, 3 },
    };

    constexpr int width = 40, height = 20;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        juce::Component parent;
        juce::TextButton button;
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, width, height);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (! c.disabled);
        parent.setEnabled (! c.parentDisabled);

        auto image = blankImage (width, height);
        {
            juce::Graphics g (image);
            lookAndFeel.drawButtonBackground (g, button, juce::Colour (c.background), c.highlighted, c.down);
        }

        const juce::Colour fill (c.expectedFill);
        const auto outlineAlpha = (c.disabled || c.parentDisabled) ? 0x40 : 0x80;
        const auto outline = under (fill, juce::Colour (0xFF888888), outlineAlpha);

        expectColourNear (image.getPixelAt (width / 2, height / 2), fill, c.tolerance);
        expectColourNear (image.getPixelAt (1, 1), fill, c.tolerance);

        // Square corners and a one-pixel outline on every side.
        // clang-format off
        for (auto [x, y] : { std::pair { 0, 0 }, { width - 1, 0 }, { 0, height - 1 },
                             { width - 1, height - 1 }, { width / 2, 0 }, { width / 2, height - 1 },
                             { 0, height / 2 }, { width - 1, height / 2 } })
        // clang-format on
        {
            SCOPED_TRACE (juce::String (x) + "," + juce::String (y));
            expectColourNear (image.getPixelAt (x, y), outline, c.tolerance + 1);
        }
    }
}

TEST_F (LatticeLookAndFeelTest, TextEditorOutlineFollowsFocusUnlessReadOnlyOrDisabled)
{
    struct Case
    {
        const char* name;
        bool focused;
        bool readOnly;
        bool disabled;
        bool parentDisabled;
        std::optional<juce::uint32> expected;
    };

    const juce::uint32 normal = 0xFFFF0000, focusedColour = 0xFF00FF00;

    const Case cases[] = {
        { "idle", false, false, false, false, normal },
        { "idle read-only", false, true, false, false, normal },
        { "focused", true, false, false, false, focusedColour },
        { "focused read-only", true, true, false, false, normal },
        { "disabled", false, false, true, false, std::nullopt },
        { "disabled by its parent", false, false, false, true, std::nullopt },
    };

    constexpr int width = 60, height = 20;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        FocusHost host;
        juce::Component parent;
        juce::TextEditor editor;
        host.addAndMakeVisible (parent);
        parent.setBounds (0, 0, 100, 50);
        parent.addAndMakeVisible (editor);
        editor.setBounds (0, 0, width, height);
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (normal));
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (focusedColour));
        editor.setReadOnly (c.readOnly);

        if (c.focused)
        {
            editor.grabKeyboardFocus();
            ASSERT_TRUE (editor.hasKeyboardFocus (true));
        }

        editor.setEnabled (! c.disabled);
        parent.setEnabled (! c.parentDisabled);

        auto image = blankImage (width, height);
        {
            juce::Graphics g (image);
            lookAndFeel.drawTextEditorOutline (g, width, height, editor);
        }

        // clang-format off
        for (auto [x, y] : { std::pair { 0, height / 2 }, { width - 1, height / 2 }, { width / 2, 0 },
                             { width / 2, height - 1 } })
        // clang-format on
        {
            SCOPED_TRACE (juce::String (x) + "," + juce::String (y));
            EXPECT_EQ (image.getPixelAt (x, y).getARGB(), c.expected.value_or (0u));
        }

        // The outline is one pixel thick whether or not the field has the focus.
        EXPECT_EQ (image.getPixelAt (1, height / 2).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (width / 2, 1).getAlpha(), 0);
    }
}

TEST_F (LatticeLookAndFeelTest, PopupMenuBackgroundIsARoundedPanelWithADimOutline)
{
    constexpr int width = 80, height = 60;

    auto image = blankImage (width, height);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackgroundWithOptions (g, width, height, juce::PopupMenu::Options());
    }

    const juce::Colour panel (0xFF333333);
    const auto edge = under (panel, juce::Colour (0xFF888888), 0x66);

    EXPECT_EQ (image.getPixelAt (width / 2, height / 2), panel);
    EXPECT_EQ (image.getPixelAt (2, height / 2), panel);

    // clang-format off
    for (auto [x, y] : { std::pair { 0, height / 2 }, { width - 1, height / 2 }, { width / 2, 0 },
                         { width / 2, height - 1 } })
    // clang-format on
    {
        SCOPED_TRACE (juce::String (x) + "," + juce::String (y));
        expectColourNear (image.getPixelAt (x, y), edge, 2);
    }

    // Rounded by 5: the very corners stay clear.
    for (auto [x, y] : { std::pair { 0, 0 }, { width - 1, 0 }, { 0, height - 1 }, { width - 1, height - 1 } })
    {
        SCOPED_TRACE (juce::String (x) + "," + juce::String (y));
        EXPECT_LT (image.getPixelAt (x, y).getAlpha(), 0x40);
    }
}

TEST_F (LatticeLookAndFeelTest, PopupItemsAreAtLeast34HighExceptSeparators)
{
    struct Case
    {
        const char* name;
        bool separator;
        int standardHeight;
        int expectedHeight;
    };

    // Separators keep the framework's height: a tenth of the standard height, or 10 without one.
    const Case cases[] = {
        { "separator, no standard height", true, 0, 10 },
        { "separator, standard 40", true, 40, 4 },
        { "item, no standard height", false, 0, 34 },
        { "item, standard 20", false, 20, 34 },
        { "item, standard 34", false, 34, 34 },
        { "item, standard 50", false, 50, 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int width = -1, height = -1;
        lookAndFeel.getIdealPopupMenuItemSize ("Audio Settings...", c.separator, c.standardHeight, width, height);
        EXPECT_EQ (height, c.expectedHeight);
        EXPECT_GT (width, 0);
    }
}

// Bounds of the pixels that are mostly arrow colour (pure red over a black box).
struct PixelBounds
{
    int left = std::numeric_limits<int>::max(), right = -1, top = std::numeric_limits<int>::max(), bottom = -1;
};

PixelBounds redBounds (const juce::Image& image)
{
    PixelBounds b;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);

            if (p.getRed() >= 0x80 && p.getGreen() < 0x20 && p.getBlue() < 0x20)
            {
                b.left = std::min (b.left, x);
                b.right = std::max (b.right, x);
                b.top = std::min (b.top, y);
                b.bottom = std::max (b.bottom, y);
            }
        }

    return b;
}

juce::Image renderComboBox (LatticeLookAndFeel& lookAndFeel, juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::black);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::blue);
    box.setColour (juce::ComboBox::focusedOutlineColourId, juce::Colours::lime);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);

    auto image = blankImage (box.getWidth(), box.getHeight());
    juce::Graphics g (image);
    lookAndFeel.drawComboBox (g, box.getWidth(), box.getHeight(), false, 0, 0, 0, 0, box);
    return image;
}

TEST_F (LatticeLookAndFeelTest, ComboBoxChevronScalesWithHeightUpToTen)
{
    struct Case
    {
        int height;
        int size;
        int leftEndFromRight;
    };

    // s = min(0.35 h, 10), from x = width - s - 6 to width - 6.
    const Case cases[] = { { 20, 7, 13 }, { 40, 10, 16 }, { 60, 10, 16 } };

    constexpr int width = 120;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);

        juce::ComboBox box;
        box.setSize (width, c.height);
        const auto image = renderComboBox (lookAndFeel, box);
        const auto arrow = redBounds (image);

        ASSERT_GE (arrow.right, 0) << "no chevron drawn";

        // Pixels mostly covered by a 2-thick stroke whose ends sit on those x positions.
        EXPECT_NEAR (arrow.left, width - c.leftEndFromRight, 1);
        EXPECT_NEAR (arrow.right, width - 6 - 1, 1);
        EXPECT_NEAR (arrow.right - arrow.left + 1, c.size, 1);

        // The tip points down: the lowest pixels are at the centre column.
        const auto centreX = width - 6 - c.size / 2 - 1;
        auto lowestRowHasCentre = false;
        for (int x = centreX - 1; x <= centreX + 1; ++x)
            lowestRowHasCentre |= image.getPixelAt (x, arrow.bottom).getRed() >= 0x80;
        EXPECT_TRUE (lowestRowHasCentre);
        EXPECT_LT (image.getPixelAt (arrow.left, arrow.bottom).getRed(), 0x80);

        // Vertically centred: from cy - 0.25 s to cy + 0.35 s, plus the stroke.
        const auto cy = c.height / 2.0;
        EXPECT_NEAR (arrow.top, cy - 0.25 * c.size - 1.0, 1.5);
        EXPECT_NEAR (arrow.bottom, cy + 0.35 * c.size + 1.0, 1.5);
    }
}

TEST_F (LatticeLookAndFeelTest, ComboBoxOutlineThickensWithFocus)
{
    struct Case
    {
        const char* name;
        bool focused;
        juce::uint32 outline;
        int thickness;
    };

    const Case cases[] = {
        { "unfocused", false, 0xFF0000FF, 1 },
        { "focused", true, 0xFF00FF00, 2 },
    };

    constexpr int width = 120, height = 24;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        FocusHost host;
        juce::ComboBox box;
        host.addAndMakeVisible (box);
        box.setBounds (0, 0, width, height);

        if (c.focused)
        {
            box.grabKeyboardFocus();
            ASSERT_TRUE (box.hasKeyboardFocus (true));
        }

        const auto image = renderComboBox (lookAndFeel, box);

        for (int inset = 0; inset < 3; ++inset)
        {
            SCOPED_TRACE (inset);
            const auto expected = inset < c.thickness ? c.outline : 0xFF000000;
            EXPECT_EQ (image.getPixelAt (inset, height / 2).getARGB(), expected);
            EXPECT_EQ (image.getPixelAt (width / 2, inset).getARGB(), expected);
            EXPECT_EQ (image.getPixelAt (width / 2, height - 1 - inset).getARGB(), expected);
        }
    }
}

TEST_F (LatticeLookAndFeelTest, ComboBoxTextSitsLeftOfTheChevron)
{
    struct Case
    {
        int width;
        int height;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        { 200, 24, { 8, 0, 176, 24 } },
        { 60, 30, { 8, 0, 36, 30 } },
        { 25, 20, { 8, 0, 1, 20 } },
        { 24, 20, { 8, 0, 0, 20 } },
        { 10, 20, { 8, 0, 0, 20 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));

        juce::ComboBox box;
        juce::Label label;
        label.setFont (juce::Font (30.0f));
        box.setSize (c.width, c.height);

        lookAndFeel.positionComboBoxText (box, label);

        EXPECT_EQ (label.getBounds(), c.expected);
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
        EXPECT_EQ (label.getFont().getTypefaceName(), LatticeLookAndFeel::regularTypeface()->getName());
    }
}

TEST_F (LatticeLookAndFeelTest, LabelsOnTheDefaultFaceMoveToTheHouseFace)
{
    struct Case
    {
        const char* name;
        juce::Font given;
        bool switched;
    };

    const Case cases[] = {
        { "label's own default", juce::Label().getFont(), true },
        { "default face at 22", juce::Font (22.0f), true },
        { "default face, bold", juce::Font (13.0f, juce::Font::bold), true },
        { "named face", juce::Font ("DejaVu Sans", 13.0f, juce::Font::plain), false },
        { "house bold face", LatticeLookAndFeel::europaBold (20.0f), false },
        { "typeface object", juce::Font (LatticeLookAndFeel::regularTypeface()).withHeight (9.0f), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        juce::Label label;
        label.setFont (c.given);
        const auto font = lookAndFeel.getLabelFont (label);

        EXPECT_FLOAT_EQ (font.getHeight(), c.given.getHeight());

        if (c.switched)
        {
            EXPECT_EQ (font.getTypefaceName(), LatticeLookAndFeel::regularTypeface()->getName());
            EXPECT_EQ (font.getTypefaceStyle(), LatticeLookAndFeel::regularTypeface()->getStyle());
        }
        else
        {
            EXPECT_EQ (font, c.given);
        }
    }
}
} // namespace
