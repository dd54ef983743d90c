#include "EmbeddedEditor.h"

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
// One step of the framework's Linux message loop (juce_events, juce_linux_Messaging.cpp):
// dispatches what is ready on its file descriptors and says whether there was any.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace vlrp::formats
{
HostDrivenMessageLoop::HostDrivenMessageLoop()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void HostDrivenMessageLoop::dispatchPending()
{
    // The panel's thread is the message thread for as long as the panel is open, even
    // when something else claimed it between two idle calls.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

#if JUCE_LINUX || JUCE_BSD
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
#endif
}

namespace
{
    // The component that the host's window holds: the editor sits in its top left
    // corner at the largest size of its own shape that fits.
    class EditorHolder final : public juce::Component
    {
    public:
        explicit EditorHolder (std::unique_ptr<juce::AudioProcessorEditor>& editorToHold)
            : editor (*editorToHold)
        {
            setOpaque (true);
            addAndMakeVisible (editorToHold.release());
            setSize (editor.getWidth(), editor.getHeight());
        }

        ~EditorHolder() override { deleteAllChildren(); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        void resized() override
        {
            const juce::ScopedValueSetter<bool> fitting (fittingEditor, true);
            const auto fit = fittedSize (getWidth(), getHeight());
            editor.setBounds (0, 0, fit.x, fit.y);
        }

        // The editor's size for a window of this size: its own aspect and limits.
        juce::Point<int> fittedSize (int width, int height) const
        {
            auto* limits = editor.getConstrainer();
            const auto aspect = limits != nullptr && limits->getFixedAspectRatio() > 0.0
                                    ? limits->getFixedAspectRatio()
                                    : static_cast<double> (editor.getWidth()) / juce::jmax (1, editor.getHeight());
            auto fitWidth = juce::jmin (width, static_cast<int> (std::floor (height * aspect)));

            if (limits != nullptr)
                fitWidth = juce::jlimit (limits->getMinimumWidth(), limits->getMaximumWidth(), fitWidth);

            return { fitWidth, juce::roundToInt (fitWidth / aspect) };
        }

        bool isFittingEditor() const noexcept { return fittingEditor; }

    private:
        juce::AudioProcessorEditor& editor;
        bool fittingEditor = false;
    };
} // namespace

EmbeddedEditor::EmbeddedEditor (juce::AudioProcessor& processorToEdit, void* parentWindow,
                                std::function<void (int, int)> sizeWantedCallback)
    : processor (processorToEdit),
      sizeWanted (std::move (sizeWantedCallback))
{
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditorIfNeeded());

    if (made == nullptr)
        return;

    editor = made.get();
    holder = std::make_unique<EditorHolder> (made);
    editor->addComponentListener (this);

    holder->setVisible (false);
    holder->addToDesktop (0, parentWindow);
    holder->setVisible (true);

    if (sizeWanted)
        sizeWanted (holder->getWidth(), holder->getHeight());
}

EmbeddedEditor::~EmbeddedEditor()
{
    if (editor == nullptr)
        return;

    editor->removeComponentListener (this);
    processor.editorBeingDeleted (editor);
    holder.reset();
}

void* EmbeddedEditor::nativeWindow() const
{
    auto* peer = holder != nullptr ? holder->getPeer() : nullptr;
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}

void EmbeddedEditor::hostResized (int width, int height)
{
    if (holder == nullptr || width < 1 || height < 1)
        return;

    const juce::ScopedValueSetter<bool> following (followingHost, true);
    holder->setSize (width, height);
}

int EmbeddedEditor::getWidth() const noexcept
{
    return editor != nullptr ? editor->getWidth() : 0;
}

int EmbeddedEditor::getHeight() const noexcept
{
    return editor != nullptr ? editor->getHeight() : 0;
}

void EmbeddedEditor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Only a size the editor took by itself goes to the host; one that followed the
    // host's window stays inside it.
    if (! wasResized || static_cast<EditorHolder*> (holder.get())->isFittingEditor() || followingHost)
        return;

    holder->setSize (editor->getWidth(), editor->getHeight());

    if (sizeWanted)
        sizeWanted (editor->getWidth(), editor->getHeight());
}
} // namespace vlrp::formats
