/*
 * Defines the colours, fonts and custom drawing of the interface. The constructor fills the colour
 * table once; the text editor and combo box drawing reads it back through the component, so a
 * colour set on a single component wins, while the popup background uses the palette constants
 * directly. The two typefaces are loaded from embedded data on first use and shared from then on.
 * The font getters go through europa or europaBold to fontFrom, which limits the height and copes
 * with a face that failed to load.
 */
#include "vtk/ui/LatticeLookAndFeel.h"

#include "VtkLatticeUiData.h"

namespace vtk::ui
{
namespace
{
    // May return null, which fontFrom handles. The style matters on Windows alone; elsewhere the
    // data itself decides the face.
    juce::Typeface::Ptr loadTypeface (const char* data, int size, [[maybe_unused]] const char* style)
    {
        auto fromMemory = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
#if JUCE_WINDOWS
        // Windows' text drawing finds a face that was loaded from memory by its family
        // name and weight only, and both faces share one family name: as loaded, the
        // bold face would draw as the regular one. The memory copy (kept for the whole
        // run) makes the face known to the system; the face is then opened by family and
        // style, as an installed font is.
        static juce::ReferenceCountedArray<juce::Typeface> registeredFaces;
        if (fromMemory == nullptr)
            return nullptr;
        registeredFaces.add (fromMemory);
        // The 16.0f merely completes the description of the font; fontFrom sets the height that is
        // drawn.
        return juce::Typeface::createSystemTypefaceFor (juce::Font (fromMemory->getName(), style, 16.0f));
#else
        return fromMemory;
#endif
    }
} // namespace

LatticeLookAndFeel::LatticeLookAndFeel()
{
    const auto white = juce::Colours::white;
    // 0x80 is 128 of 255, about half opaque. The cast picks the byte overload of withAlpha; a
    // plain int would be ambiguous between that and the float one.
    const auto dimOutline = kTextDim.withAlpha (static_cast<juce::uint8> (0x80));

    setColour (juce::PopupMenu::backgroundColourId, kPanel);
    setColour (juce::PopupMenu::textColourId, kText);
    setColour (juce::PopupMenu::headerTextColourId, kAccent);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kAccent);
    setColour (juce::PopupMenu::highlightedTextColourId, white);

    setColour (juce::ComboBox::backgroundColourId, kPanel);
    setColour (juce::ComboBox::textColourId, kText);
    setColour (juce::ComboBox::outlineColourId, dimOutline);
    setColour (juce::ComboBox::arrowColourId, kAccent);
    setColour (juce::ComboBox::buttonColourId, kPanel);
    setColour (juce::ComboBox::focusedOutlineColourId, kAccent);

    setColour (juce::TextButton::buttonColourId, kPanel);
    setColour (juce::TextButton::buttonOnColourId, kAccent);
    setColour (juce::TextButton::textColourOffId, kText);
    setColour (juce::TextButton::textColourOnId, white);

    setColour (juce::TextEditor::backgroundColourId, kPanel);
    setColour (juce::TextEditor::textColourId, kText);
    setColour (juce::TextEditor::outlineColourId, dimOutline);
    setColour (juce::TextEditor::focusedOutlineColourId, kAccent);
    // 0x59 is 89 of 255, about 35 per cent, so the selection tints the panel behind the text
    // instead of covering it.
    setColour (juce::TextEditor::highlightColourId, kAccent.withAlpha (static_cast<juce::uint8> (0x59)));
    setColour (juce::TextEditor::highlightedTextColourId, white);
    setColour (juce::CaretComponent::caretColourId, kAccent);

    setColour (juce::Label::textColourId, kText);

    setColour (juce::AlertWindow::backgroundColourId, kBackground);
    setColour (juce::AlertWindow::textColourId, kText);
    setColour (juce::AlertWindow::outlineColourId, kTextDim.withAlpha (static_cast<juce::uint8> (0x99)));

    setColour (juce::ScrollBar::thumbColourId, kPanel.brighter (0.3f));

    // The standalone application looks this id up at start-up and passes the colour to its main
    // window.
    setColour (juce::ResizableWindow::backgroundColourId, kBackground);
    setColour (juce::DocumentWindow::textColourId, kText);

    setColour (juce::ListBox::backgroundColourId, kPanel);
    setColour (juce::ListBox::textColourId, kText);

    setColour (juce::ToggleButton::textColourId, kText);
    setColour (juce::ToggleButton::tickColourId, kAccent);
    setColour (juce::ToggleButton::tickDisabledColourId, kTextDim);

    setColour (juce::GroupComponent::textColourId, kText);
    setColour (juce::GroupComponent::outlineColourId, kTextDim.withAlpha (static_cast<juce::uint8> (0x66)));
}

LatticeLookAndFeel::~LatticeLookAndFeel() = default;

const juce::Typeface::Ptr& LatticeLookAndFeel::regularTypeface()
{
    // Initialised once, on the first call. A failed load is kept too: the pointer then stays null
    // for the whole run and is not tried again.
    static const juce::Typeface::Ptr face =
        loadTypeface (VtkLatticeUiData::EuropaGroteskSHCon_ttf, VtkLatticeUiData::EuropaGroteskSHCon_ttfSize, "Regular");
    return face;
}

const juce::Typeface::Ptr& LatticeLookAndFeel::boldTypeface()
{
    static const juce::Typeface::Ptr face = loadTypeface (VtkLatticeUiData::EuropaGroteskSHBolCon_ttf,
                                                          VtkLatticeUiData::EuropaGroteskSHBolCon_ttfSize, "Bold");
    return face;
}

juce::Font LatticeLookAndFeel::europa (float height)
{
    return fontFrom (regularTypeface(), height);
}

juce::Font LatticeLookAndFeel::europaBold (float height)
{
    return fontFrom (boldTypeface(), height);
}

juce::Font LatticeLookAndFeel::fontFrom (const juce::Typeface::Ptr& typeface, float height)
{
    // Written so that NaN falls to the floor as well.
    const auto h = height > 1.0f ? height : 1.0f;

    // Without a face the text still appears, in the framework's default font at the same height.
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (h);

    return juce::Font (h);
}

void LatticeLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A fully transparent background counts as the panel colour, so such a button gets a visible
    // body and the accent when pressed.
    const auto base = backgroundColour.getAlpha() == 0 ? kPanel : backgroundColour;

    auto fill = base;

    // Pressed or toggled wins over highlighted. A button resting on kPanel turns to the accent
    // when pressed; a toggled TextButton already arrives with its "on" colour, kAccent here, and
    // is brightened instead.
    if (shouldDrawButtonAsDown || button.getToggleState())
        fill = base == kPanel ? kAccent : base.brighter (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        fill = base.brighter (0.15f);

    const auto enabled = button.isEnabled();

    // Applied after the state colours, so a disabled button that is toggled on keeps a faded trace
    // of its state: 60 per cent of the way to the panel, then 40 per cent of the remaining
    // saturation.
    if (! enabled)
        fill = fill.interpolatedWith (kPanel, 0.6f).withMultipliedSaturation (0.4f);

    const auto bounds = button.getLocalBounds();

    g.setColour (fill);
    g.fillRect (bounds);

    g.setColour (kTextDim.withAlpha (static_cast<juce::uint8> (enabled ? 0x80 : 0x40)));
    g.drawRect (bounds.toFloat(), 1.0f);
}

juce::Font LatticeLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the button height, held between 12 and 18: a height of 20 gives 12, 30 gives 15 and 40
    // gives 18.
    return europa (juce::jlimit (12.0f, 18.0f, static_cast<float> (buttonHeight) * 0.5f));
}

juce::Font LatticeLookAndFeel::getAlertWindowTitleFont()
{
    return europaBold (18.0f);
}

juce::Font LatticeLookAndFeel::getAlertWindowMessageFont()
{
    return europa (15.0f);
}

juce::Font LatticeLookAndFeel::getAlertWindowFont()
{
    return europa (14.0f);
}

void LatticeLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A disabled field gets no outline, which sets it apart from an enabled one without focus.
    if (! editor.isEnabled())
        return;

    // A read-only field cannot be typed into, so focus is not worth signalling there.
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();

    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height)), 1.0f);
}

void LatticeLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                             const juce::PopupMenu::Options&)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
    constexpr auto cornerSize = 5.0f;

    g.setColour (kPanel);
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (kTextDim.withAlpha (static_cast<juce::uint8> (0x66)));
    // A stroke is centred on its path, so the half-pixel inset keeps the one-pixel border inside
    // the area. At a width of 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
    g.drawRoundedRectangle (area.reduced (0.5f), cornerSize, 1.0f);
}

juce::Font LatticeLookAndFeel::getPopupMenuFont()
{
    return europa (15.0f);
}

void LatticeLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // The base class works out both sizes first; the width and the height of separators are kept
    // as it sets them.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);

    // Roomy rows: the menus are mostly device lists picked with a mouse or a trackpad.
    if (! isSeparator)
        idealHeight = juce::jmax (idealHeight, 34);
}

void LatticeLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (area);

    const auto focused = box.hasKeyboardFocus (true);
    g.setColour (box.findColour (focused ? juce::ComboBox::focusedOutlineColourId : juce::ComboBox::outlineColourId));
    g.drawRect (area, focused ? 2.0f : 1.0f);

    // The chevron grows with the box up to a cap, and keeps a fixed margin from the right edge.
    const auto size = juce::jmin (static_cast<float> (height) * 0.35f, 10.0f);
    // For a box of 100 by 24 the size is 8.4 and x is 85.6, so the chevron runs from (85.6, 9.9)
    // down to (89.8, 14.94) and up to (94, 9.9). The cap of 10 takes over at heights above about
    // 28.6.
    const auto x = static_cast<float> (width) - size - 6.0f;
    const auto cy = static_cast<float> (height) * 0.5f;

    juce::Path chevron;
    chevron.startNewSubPath (x, cy - 0.25f * size);
    chevron.lineTo (x + 0.5f * size, cy + 0.35f * size);
    chevron.lineTo (x + size, cy - 0.25f * size);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font LatticeLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return europa (14.0f);
}

void LatticeLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text starts 8 in from the left and ends 16 before the right edge, exactly the room
    // drawComboBox needs for its largest chevron, 10 plus the margin of 6. The floor of 0 keeps a
    // box narrower than 24 from giving a negative width.
    label.setBounds (8, 0, juce::jmax (0, box.getWidth() - 24), box.getHeight());

    const auto font = getComboBoxFont (box);

    // Setting a font repaints and re-lays out the label, so skip it when nothing changes.
    if (label.getFont() != font)
        label.setFont (font);
}

juce::Font LatticeLookAndFeel::getLabelFont (juce::Label& label)
{
    // Only the height carries over to the house face; a bold default font comes back as the
    // regular face.
    const auto font = label.getFont();

    // Only labels left on the framework's default face move to the house face; a chosen face stays.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return europa (font.getHeight());

    return font;
}
} // namespace vtk::ui
