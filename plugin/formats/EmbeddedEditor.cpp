#include "EmbeddedEditor.h"

#include <cmath>
#include <cstdint>

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
// The framework's own step of its Linux message loop (juce_linux_Messaging.cpp), which
// its plugin clients call where the host owns the loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace vlrp::formats
{
std::unique_ptr<EmbeddedEditor> EmbeddedEditor::create (juce::AudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return nullptr;
    return std::unique_ptr<EmbeddedEditor> (new EmbeddedEditor (std::move (editor)));
}

EmbeddedEditor::EmbeddedEditor (std::unique_ptr<juce::AudioProcessorEditor> ownEditor) : editor (std::move (ownEditor))
{
    editor->addComponentListener (this);
}

EmbeddedEditor::~EmbeddedEditor()
{
    editor->removeComponentListener (this);
    if (auto* processor = editor->getAudioProcessor())
        processor->editorBeingDeleted (editor.get());
    editor.reset();
}

bool EmbeddedEditor::attach (void* nativeParent)
{
    if (nativeParent == nullptr)
        return false;
    editor->setOpaque (true);
    editor->addToDesktop (0, nativeParent);
    editor->setVisible (true);
    return editor->isOnDesktop();
}

void* EmbeddedEditor::nativeWindow() const
{
    auto* peer = editor->getPeer();
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}

void EmbeddedEditor::setVisible (bool visible)
{
    editor->setVisible (visible);
}

void EmbeddedEditor::setScale (double hostScale)
{
    scale = juce::jlimit (0.25, 8.0, hostScale);
    const juce::ScopedValueSetter<bool> fromHost (resizingForHost, true);
    editor->setScaleFactor (static_cast<float> (scale));
}

EmbeddedEditor::Size EmbeddedEditor::onScreen (int width, int height) const
{
    return { juce::roundToInt (width * scale), juce::roundToInt (height * scale) };
}

EmbeddedEditor::Size EmbeddedEditor::size() const
{
    return onScreen (editor->getWidth(), editor->getHeight());
}

double EmbeddedEditor::widthOverHeight() const
{
    const auto* constrainer = editor->getConstrainer();
    return constrainer != nullptr && constrainer->getFixedAspectRatio() > 0.0
               ? constrainer->getFixedAspectRatio()
               : static_cast<double> (editor->getWidth()) / juce::jmax (1, editor->getHeight());
}

EmbeddedEditor::Size EmbeddedEditor::aspect() const
{
    // Whole numbers for the host: the ratio in thousandths.
    return { juce::roundToInt (widthOverHeight() * 1000.0), 1000 };
}

EmbeddedEditor::Size EmbeddedEditor::adjusted (Size wanted) const
{
    const auto* constrainer = editor->getConstrainer();
    const auto minimum = constrainer != nullptr ? constrainer->getMinimumWidth() : editor->getWidth();
    const auto maximum = constrainer != nullptr ? constrainer->getMaximumWidth() : editor->getWidth();
    const auto ratio = widthOverHeight();

    // The larger of the two the host's box allows, as the aspect is kept.
    const auto byWidth = wanted.width / scale;
    const auto byHeight = wanted.height / scale * ratio;
    const auto width = juce::jlimit (minimum, maximum, static_cast<int> (std::floor (juce::jmin (byWidth, byHeight))));
    return onScreen (width, juce::roundToInt (width / ratio));
}

void EmbeddedEditor::setSize (Size wanted)
{
    const auto fitted = adjusted (wanted);
    const juce::ScopedValueSetter<bool> fromHost (resizingForHost, true);
    editor->setSize (juce::roundToInt (fitted.width / scale), juce::roundToInt (fitted.height / scale));
}

void EmbeddedEditor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && ! resizingForHost && onResizedByPanel)
        onResizedByPanel (size());
}

void EmbeddedEditor::dispatchPendingMessages()
{
#if JUCE_LINUX || JUCE_BSD
    // Bounded, so that a panel repainting without pause cannot hold the host's loop.
    for (int i = 0; i < 256 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
#endif
}
} // namespace vlrp::formats
