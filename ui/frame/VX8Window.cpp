#include "ui/frame/VX8Window.h"

VX8Window::VX8Window (OlvarinAudioProcessorEditor*, CaldrinPlugin*, float)
    : juce::DocumentWindow ("Caldrin", juce::Colours::black, juce::DocumentWindow::closeButton)
{
}

VX8Window::~VX8Window() = default;

void VX8Window::closeButtonPressed()
{
}
