#pragma once

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace velour_tests
{
/** Sets a parameter in its own units (Hz, dB, a switch's 0 or 1), as a host does. */
inline void setParameter (vlrp::VelourAudioProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace velour_tests
