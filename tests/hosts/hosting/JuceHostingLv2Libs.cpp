// lilv, serd, sord and sratom as the framework bundles them, for its LV2 hosting.
#include <juce_audio_processors/juce_audio_processors_lv2_libs.cpp>
