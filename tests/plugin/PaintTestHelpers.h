#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velour_tests
{
/** A clear image for a look and feel to paint into. */
inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}
} // namespace velour_tests
