#include "ui/frame/VX8Component.h"

VX8Component::VX8Component (OlvarinAudioProcessorEditor*, CaldrinPlugin*)
{
}

VX8Component::~VX8Component() = default;

void VX8Component::ShowHostedEditor (float, float)
{
}
