// The update banner on its own: its children as built, their layout as the strip narrows,
// the two callbacks, and the strip's fill and top hairline.
#include "vtk/ui/UpdateNoticeBar.h"

#include <gtest/gtest.h>

namespace
{
using vtk::ui::LatticeLookAndFeel;
using vtk::ui::UpdateNoticeBar;

// Each test gets a fresh bar wired to two counters, so it can read from downloads and dismissals
// which callback ran and how often. The member order matters: gui starts JUCE's message system
// before the bar is built and, since members are destroyed in reverse, outlives it.
class UpdateNoticeBarTest : public ::testing::Test
{
protected:
    // Button clicks arrive as posted messages; give them time to be delivered.
    static void deliverPendingMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    juce::ScopedJuceInitialiser_GUI gui;
    int downloads = 0;
    int dismissals = 0;
    // The first callback belongs to Download and the second to the dismiss button. Both are plain
    // lambdas of the same shape, so swapping them would still compile; the click test is what
    // tells them apart.
    UpdateNoticeBar bar { [this] { ++downloads; }, [this] { ++dismissals; } };
};

TEST_F (UpdateNoticeBarTest, StartsWithAnEmptyMessageAndDownloadDisabled)
{
    EXPECT_TRUE (bar.messageLabel.getText().isEmpty());
    EXPECT_TRUE (bar.messageLabel.isVisible());
    EXPECT_EQ (bar.messageLabel.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (bar.messageLabel.findColour (juce::Label::textColourId), LatticeLookAndFeel::kText);
    EXPECT_FLOAT_EQ (bar.messageLabel.getFont().getHeight(), 14.0f);
    EXPECT_EQ (bar.messageLabel.getFont().getTypefaceName(), LatticeLookAndFeel::regularTypeface()->getName());

    EXPECT_EQ (bar.downloadButton.getButtonText(), "Download");
    EXPECT_FALSE (bar.downloadButton.isEnabled());
    EXPECT_TRUE (bar.downloadButton.isVisible());

    EXPECT_EQ (bar.dismissButton.getButtonText(), "x");
    EXPECT_TRUE (bar.dismissButton.isEnabled());
    EXPECT_TRUE (bar.dismissButton.isVisible());

    EXPECT_EQ (bar.messageLabel.getParentComponent(), &bar);
    EXPECT_EQ (bar.downloadButton.getParentComponent(), &bar);
    EXPECT_EQ (bar.dismissButton.getParentComponent(), &bar);
}

TEST_F (UpdateNoticeBarTest, BarAndChildrenDrawWithTheHouseStyle)
{
    // A component with no look of its own uses its nearest parent's, so the one set on the bar
    // reaches the three children. The address checks show that they share that very object and
    // that it is not JUCE's global default.
    auto& own = bar.getLookAndFeel();

    EXPECT_NE (dynamic_cast<LatticeLookAndFeel*> (&own), nullptr);
    EXPECT_NE (&own, &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_EQ (&bar.downloadButton.getLookAndFeel(), &own);
    EXPECT_EQ (&bar.dismissButton.getLookAndFeel(), &own);
    EXPECT_EQ (&bar.messageLabel.getLookAndFeel(), &own);
}

// The expected bounds follow from an inset of 8 at the sides and 2 above and below, then pieces
// taken from the right: dismiss 20, gap 4, Download 84, gap 8, and the rest to the label. At 920
// the inside runs from 8 to 912, so dismiss starts at 892, Download at 804, and the label keeps
// 796 - 8 = 788.
TEST_F (UpdateNoticeBarTest, LayoutGivesWayFromTheLeftAsTheStripNarrows)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        juce::Rectangle<int> label, download, dismiss;
    };

    // Each row uses up one more piece. At width 100 the inside ends at 92: dismiss takes 72 to 92,
    // the gap leaves 68, and Download gets the 60 units from 8 to 68 instead of its 84.
    const Case cases[] = {
        { "design size", 920, 24, { 8, 2, 788, 20 }, { 804, 2, 84, 20 }, { 892, 2, 20, 20 } },
        { "taller", 400, 40, { 8, 2, 268, 36 }, { 284, 2, 84, 36 }, { 372, 2, 20, 36 } },
        { "label squeezed out", 132, 24, { 8, 2, 0, 20 }, { 16, 2, 84, 20 }, { 104, 2, 20, 20 } },
        { "8 gap partly left", 128, 24, { 8, 2, 0, 20 }, { 12, 2, 84, 20 }, { 100, 2, 20, 20 } },
        { "Download shrinks", 100, 24, { 8, 2, 0, 20 }, { 8, 2, 60, 20 }, { 72, 2, 20, 20 } },
        { "Download down to 2", 42, 24, { 8, 2, 0, 20 }, { 8, 2, 2, 20 }, { 14, 2, 20, 20 } },
        { "4 gap partly left", 38, 24, { 8, 2, 0, 20 }, { 8, 2, 0, 20 }, { 10, 2, 20, 20 } },
        { "dismiss shrinks", 30, 24, { 8, 2, 0, 20 }, { 8, 2, 0, 20 }, { 8, 2, 14, 20 } },
        { "one unit inside", 17, 5, { 8, 2, 0, 1 }, { 8, 2, 0, 1 }, { 8, 2, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bar.setSize (c.width, c.height);
        EXPECT_EQ (bar.messageLabel.getBounds(), c.label);
        EXPECT_EQ (bar.downloadButton.getBounds(), c.download);
        EXPECT_EQ (bar.dismissButton.getBounds(), c.dismiss);
    }
}

TEST_F (UpdateNoticeBarTest, TooSmallAStripLeavesTheChildrenWhereTheyWere)
{
    struct Case
    {
        int width;
        int height;
    };

    // The insets take 16 of the width and 4 of the height, so 16 wide or 4 high leaves nothing
    // inside. One unit more each way, 17 by 5, is laid out in the test above.
    const Case cases[] = { { 16, 24 }, { 10, 24 }, { 920, 4 }, { 920, 1 }, { 0, 0 } };

    bar.setSize (920, 24);
    const auto label = bar.messageLabel.getBounds();
    const auto download = bar.downloadButton.getBounds();
    const auto dismiss = bar.dismissButton.getBounds();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        bar.setSize (c.width, c.height);
        EXPECT_EQ (bar.messageLabel.getBounds(), label);
        EXPECT_EQ (bar.downloadButton.getBounds(), download);
        EXPECT_EQ (bar.dismissButton.getBounds(), dismiss);
    }
}

TEST_F (UpdateNoticeBarTest, ClicksReachTheirCallbacksOnceDownloadIsEnabled)
{
    bar.setSize (920, 24);

    // JUCE checks whether the button is enabled when the posted click arrives, not when it is
    // triggered. The messages must therefore be delivered before Download is enabled below, or
    // this first click would count too.
    bar.downloadButton.triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (downloads, 0) << "a disabled Download must not fire";

    bar.downloadButton.setEnabled (true);
    bar.downloadButton.triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (downloads, 1);
    EXPECT_EQ (dismissals, 0);

    bar.dismissButton.triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (downloads, 1);
    EXPECT_EQ (dismissals, 1);
}

TEST_F (UpdateNoticeBarTest, MissingCallbacksMakeClicksHarmless)
{
    UpdateNoticeBar silent (nullptr, nullptr);

    // Calling an empty std::function would throw here.
    EXPECT_NO_THROW (silent.downloadButton.onClick());
    EXPECT_NO_THROW (silent.dismissButton.onClick());
}

TEST_F (UpdateNoticeBarTest, PaintsTheHeaderFillUnderAHalfCoveredHairline)
{
    constexpr int width = 200, height = 24;
    bar.setSize (width, height);

    // The image starts fully transparent, so an opaque pixel afterwards can only come from paint.
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        bar.paint (g);
    }

    const juce::Colour header (0xFF262626);

    // Row 0 is left out because the hairline blends into it.
    for (int y = 1; y < height; y += 5)
        for (int x = 0; x < width; x += 33)
            EXPECT_EQ (image.getPixelAt (x, y), header) << x << "," << y;

    // The 1.0 line centred on y = 0 covers half of the top row: 0x59 / 2 of 0x88 over 0x26.
    const auto halfAlpha = static_cast<juce::uint8> (0x59 / 2);
    // Half of 0x59 (89) is 44 in whole numbers, so each channel moves 44/255 of the way from 0x26
    // (38) to 0x88 (136), to about 55. The checks below allow 2 either way for rounding in the
    // renderer.
    const auto hairline = header.overlaidWith (juce::Colour (0xFF888888).withAlpha (halfAlpha));

    // Both ends and the middle are sampled, so a line that stops short of an edge is caught.
    for (int x : { 0, 1, width / 2, width - 1 })
    {
        SCOPED_TRACE (x);
        const auto top = image.getPixelAt (x, 0);
        EXPECT_EQ (top.getAlpha(), 0xFF);
        EXPECT_NEAR (top.getRed(), hairline.getRed(), 2);
        EXPECT_NEAR (top.getGreen(), hairline.getGreen(), 2);
        EXPECT_NEAR (top.getBlue(), hairline.getBlue(), 2);
    }
}
} // namespace
